# Third-party libraries, all from Debian packages (scripts/bagimliliklar.sh installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(NGTCP2 REQUIRED IMPORTED_TARGET libngtcp2 libngtcp2_crypto_gnutls)
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)
pkg_check_modules(AV REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale libva)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-xfixes xcb-xtest xcb-damage)
pkg_check_modules(XCB_RANDR REQUIRED IMPORTED_TARGET xcb-randr)
pkg_check_modules(USB REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
# The tests' HTTP client; the program serves with libmicrohttpd.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

# Standalone Asio is header-only.
add_library(asio::asio INTERFACE IMPORTED)
target_compile_definitions(asio::asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
# Asio 1.22 looks for <experimental/coroutine> before enabling co_await under clang; libstdc++ has
# only <coroutine>, which Asio then uses.
target_compile_definitions(asio::asio INTERFACE $<$<CXX_COMPILER_ID:Clang>:ASIO_HAS_CO_AWAIT=1>)
target_link_libraries(asio::asio INTERFACE Threads::Threads)
# g++ 12 sees a large coroutine frame's allocation inlined down to aligned_alloc but not asio's
# matching deallocation, and warns falsely on every such frame.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(asio::asio INTERFACE -Wno-mismatched-new-delete)
endif()
