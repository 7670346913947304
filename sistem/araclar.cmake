# The stand-in tools of the simulated machine, schtasks and pnputil: one executable each from
# sistem/main.cpp, in build/araclar. Their logic is in the sistem library. Tests run them by absolute
# path: the test support learns the folder and depends on them.
if(NOT FUZZ)
  foreach(arac schtasks pnputil)
    add_executable(${arac} ${CMAKE_SOURCE_DIR}/sistem/main.cpp)
    target_compile_definitions(${arac} PRIVATE SISTEM_ARACI="${arac}")
    target_link_libraries(${arac} PRIVATE sistem)
    set_target_properties(${arac} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/araclar)
  endforeach()
  add_dependencies(sistem_test_destek schtasks pnputil)
  # The process runner's tests kill a program that owns a child: a test-only program of its own.
  add_executable(sahip-deneme ${CMAKE_SOURCE_DIR}/sistem/test/sahip_deneme_main.cpp)
  target_link_libraries(sahip-deneme PRIVATE sistem)
  add_dependencies(sistem_test sahip-deneme)
  target_compile_definitions(sistem_test PRIVATE SAHIP_DENEME="$<TARGET_FILE:sahip-deneme>")
  target_compile_definitions(sistem_test_destek PRIVATE ARAC_KLASORU="${CMAKE_BINARY_DIR}/araclar")
  # Another local program's connections, run as another user in the listeners' tests.
  add_executable(baglanti-seli ${CMAKE_SOURCE_DIR}/sistem/test/baglanti_seli_main.cpp)
  add_dependencies(sistem_test_destek baglanti-seli)
  target_compile_definitions(sistem_test_destek PRIVATE BAGLANTI_SELI="$<TARGET_FILE:baglanti-seli>")
  # The display platform's tests run on the simulated machine too.
  if(TARGET ekran-win_test_destek)
    target_link_libraries(ekran-win_test_destek PUBLIC sistem_test_destek)
  endif()
endif()
