# host-kopru-deneme: the page tests' back end with a real Host (app/host_kopru_deneme_main.cpp).
if(NOT FUZZ AND TARGET app_test_destek AND TARGET masaustu_sayfalar)
  add_executable(host-kopru-deneme ${CMAKE_SOURCE_DIR}/app/host_kopru_deneme_main.cpp)
  target_link_libraries(host-kopru-deneme PRIVATE app app_test_destek masaustu_sayfalar masaustu_test_destek)
endif()
