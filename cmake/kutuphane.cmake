# kutuphane(NAME DIR PUBLIC deps...)
#
# Every folder is one library, found by globbing so that adding a file needs no CMake edit:
#   DIR/**.cpp                       the library
#   DIR/**/*_test.cpp                GoogleTest cases, one executable NAME_test
#   DIR/**/test/*.cpp                test support (fakes, the test peer), library NAME_test_destek;
#                                    ortak's links into every other folder's tests
#   DIR/**/*_bench.cpp               one Google Benchmark executable each (kept in a bench/ folder)
#   DIR/**/*_fuzz.cpp                one libFuzzer executable each (FUZZ=ON builds only these;
#                                    kept in a fuzz/ folder)
#   DIR/**/*_main.cpp                an executable's entry, built by the folder's own CMake file,
#                                    also in a test folder (a test-only program)
# Includes are rooted at the repository: #include "ortak/hata.hpp".
# Tests and their support are compiled with -Og: they compile in less than half the time of -O2,
# while the code under test keeps the build's own optimisation. Not in the sanitizer (Debug) build:
# asio's inline aligned_new/aligned_delete come out differently in files that include it in a
# different order, and once some files inlined them, memory from operator new reached free.
set(TEST_ENIYILEME $<$<CONFIG:RelWithDebInfo>:-Og>)

function(kutuphane NAME DIR)
  cmake_parse_arguments(K "" "" "PUBLIC" ${ARGN})
  file(GLOB_RECURSE hepsi CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${DIR}/*.cpp)
  set(kaynak)
  set(testler)
  set(destek)
  set(olcumler)
  set(fuzzlar)
  foreach(f IN LISTS hepsi)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND testler ${f})
    elseif(f MATCHES "_bench\\.cpp$")
      list(APPEND olcumler ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzzlar ${f})
    elseif(f MATCHES "_main\\.cpp$")
      # an executable's entry, built by the folder's own CMake file; before the test support rule,
      # so a test program's entry in a test folder stays out of the support library
    elseif(f MATCHES "/${DIR}/main\\.cpp$")
      # the executable's entry, built by the top level
    elseif(f MATCHES "/test/[^/]*\\.cpp$")
      list(APPEND destek ${f})
    else()
      list(APPEND kaynak ${f})
    endif()
  endforeach()

  if(kaynak)
    add_library(${NAME} STATIC ${kaynak})
    target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC ${K_PUBLIC})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} INTERFACE ${K_PUBLIC})
  endif()

  if(FUZZ)
    foreach(f IN LISTS fuzzlar)
      get_filename_component(ad ${f} NAME_WE)
      add_executable(${ad} ${f})
      target_compile_options(${ad} PRIVATE -fsanitize=fuzzer,address)
      target_link_options(${ad} PRIVATE -fsanitize=fuzzer,address)
      target_link_libraries(${ad} PRIVATE ${NAME})
      add_dependencies(fuzzlar ${ad})
    endforeach()
    return()
  endif()

  # Every folder's tests and benchmarks may use ortak's test support (a temporary folder).
  set(destek_hedefi)
  if(TARGET ortak_test_destek AND NOT NAME STREQUAL "ortak")
    set(destek_hedefi ortak_test_destek)
  endif()
  if(destek)
    add_library(${NAME}_test_destek STATIC ${destek})
    target_link_libraries(${NAME}_test_destek PUBLIC ${NAME} ${destek_hedefi} GTest::gtest GTest::gmock)
    target_compile_options(${NAME}_test_destek PRIVATE ${TEST_ENIYILEME})
    set(destek_hedefi ${NAME}_test_destek)
  endif()

  if(testler)
    add_executable(${NAME}_test ${testler})
    # The entry is ortak's test support's (ortak/test/test_girisi.cpp), not GoogleTest's own.
    target_link_libraries(${NAME}_test PRIVATE ${NAME} ${destek_hedefi} GTest::gtest GTest::gmock)
    target_compile_options(${NAME}_test PRIVATE ${TEST_ENIYILEME})
    # Run in the build folder: a test that read the checkout through the working folder would fail
    # here as it would anywhere else (ortak/test/kaynak.hpp finds the checkout's files).
    gtest_discover_tests(${NAME}_test DISCOVERY_TIMEOUT 60)
  endif()

  foreach(f IN LISTS olcumler)
    get_filename_component(ad ${f} NAME_WE)
    add_executable(${ad} ${f})
    target_link_libraries(${ad} PRIVATE ${NAME} ${destek_hedefi} benchmark::benchmark)
  endforeach()
endfunction()
