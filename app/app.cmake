# The application's build beyond the library:
#   - the tray icon's two PNG files (written by simge-ciz from the program's drawing) embedded into
#     the app library as byte arrays;
#   - the executable dovuv-avuzora-vuve from app/main.cpp;
#   - the tests of the whole executable (app/test/program_test_main.cpp), an executable of their
#     own so that ctest runs them one at a time.
set(simge_klasoru ${CMAKE_SOURCE_DIR}/app/kabuk/simgeler)
set(gomulu_simgeler ${CMAKE_BINARY_DIR}/tepsi_simgeleri.cpp)
set(icerik "// Made by the build from app/kabuk/simgeler.\n#include <cstddef>\n#include <cstdint>\n\nnamespace app::gomulu {\n")
foreach(ad bos bagli)
  set(dosya ${simge_klasoru}/${ad}.png)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dosya})
  file(READ ${dosya} onaltilik HEX)
  string(LENGTH "${onaltilik}" uzunluk)
  math(EXPR boyut "${uzunluk} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," baytlar "${onaltilik}")
  string(APPEND icerik "extern const std::uint8_t tepsi_${ad}_png[] = {${baytlar}};\n")
  string(APPEND icerik "extern const std::size_t tepsi_${ad}_png_boyutu = ${boyut};\n")
endforeach()
string(APPEND icerik "}  // namespace app::gomulu\n")
file(WRITE ${gomulu_simgeler}.yeni "${icerik}")
file(COPY_FILE ${gomulu_simgeler}.yeni ${gomulu_simgeler} ONLY_IF_DIFFERENT)
target_sources(app PRIVATE ${gomulu_simgeler})

if(NOT FUZZ)
  add_executable(dovuv-avuzora-vuve ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(dovuv-avuzora-vuve PRIVATE app)
  # The same program for the tests of the whole executable: it also reads the test-only variables
  # of app/main.cpp (its single-instance port, root not counted as elevated).
  add_executable(dovuv-avuzora-vuve-deneme ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(dovuv-avuzora-vuve-deneme PRIVATE app)
  target_compile_definitions(dovuv-avuzora-vuve-deneme PRIVATE RAVEZ_DENEME_YAPISI)

  add_executable(simge-ciz ${CMAKE_SOURCE_DIR}/app/kabuk/simge_ciz_main.cpp)
  target_link_libraries(simge-ciz PRIVATE app)

  if(TARGET app_test_destek)
    add_executable(program_test ${CMAKE_SOURCE_DIR}/app/test/program_test_main.cpp
                               ${CMAKE_SOURCE_DIR}/app/test/program_giris_test_main.cpp)
    target_link_libraries(program_test PRIVATE app_test_destek GTest::gtest)
    add_dependencies(program_test dovuv-avuzora-vuve-deneme schtasks pnputil)
    target_compile_definitions(program_test PRIVATE PROGRAM="$<TARGET_FILE:dovuv-avuzora-vuve-deneme>"
                                                    TEST_CIKTILARI="${CMAKE_BINARY_DIR}/test-ciktilari")
    gtest_discover_tests(program_test
      DISCOVERY_TIMEOUT 60
      PROPERTIES RESOURCE_LOCK dovuv-avuzora-vuve)
  endif()
endif()
