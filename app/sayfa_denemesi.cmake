# The page tests' back ends with a real Host, in app/test because they join the host, the shell,
# the desktop framework and the session core's test tablet: host-kopru-deneme
# (app/test/host_kopru_deneme_main.cpp) answers a few commands from a Host that is not started;
# kabuk-deneme (app/test/kabuk_deneme_main.cpp) is the whole program with the shell, QUIC on
# loopback and a test tablet.
if(NOT FUZZ AND TARGET app_test_destek AND TARGET masaustu_sayfalar)
  add_executable(host-kopru-deneme ${CMAKE_SOURCE_DIR}/app/test/host_kopru_deneme_main.cpp)
  target_link_libraries(host-kopru-deneme PRIVATE app app_test_destek masaustu_sayfalar masaustu_test_destek)
  add_executable(kabuk-deneme ${CMAKE_SOURCE_DIR}/app/test/kabuk_deneme_main.cpp)
  target_link_libraries(kabuk-deneme PRIVATE app app_test_destek masaustu_sayfalar masaustu_test_destek)
endif()
