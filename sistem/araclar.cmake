# The stand-in tools of the simulated machine, schtasks and pnputil: one executable each from
# sistem/main.cpp, in build/araclar. Their logic is in the sistem library. Tests run them by absolute
# path, so the test executables that use them learn the folder and depend on them.
if(NOT FUZZ)
  foreach(arac schtasks pnputil)
    add_executable(${arac} ${CMAKE_SOURCE_DIR}/sistem/main.cpp)
    target_compile_definitions(${arac} PRIVATE SISTEM_ARACI="${arac}")
    target_link_libraries(${arac} PRIVATE sistem)
    set_target_properties(${arac} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/araclar)
  endforeach()
  foreach(t sistem_test sistem_test_destek ekran-win_test ekran-win_test_destek)
    if(TARGET ${t})
      add_dependencies(${t} schtasks pnputil)
      target_compile_definitions(${t} PRIVATE ARAC_KLASORU="${CMAKE_BINARY_DIR}/araclar")
    endif()
  endforeach()
endif()
