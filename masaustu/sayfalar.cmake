# The web pages: esbuild (through scripts/web.sh) builds web/ into the build folder, and the
# in-tree generator gomucu embeds the three files brotli-compressed, with the script's hash, into the
# library masaustu_sayfalar, which the program links. kopru-deneme is the back end of the page tests.
if(NOT FUZZ)
  find_program(BASH bash REQUIRED)
  file(GLOB_RECURSE web_kaynaklari CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/src/*)
  set(dist ${CMAKE_BINARY_DIR}/web-dist)
  set(sayfa_dosyalari /assets/index-FerHCupD.js /index.html /assets/index-C92ZCRqD.css)
  list(TRANSFORM sayfa_dosyalari PREPEND ${dist} OUTPUT_VARIABLE derlenenler)
  add_custom_command(OUTPUT ${derlenenler}
    COMMAND ${BASH} ${CMAKE_SOURCE_DIR}/scripts/web.sh derle ${dist}
    DEPENDS ${web_kaynaklari} ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/derle.mjs
            ${CMAKE_SOURCE_DIR}/web/package-lock.json
    COMMENT "sayfalar derleniyor"
    VERBATIM)

  add_executable(gomucu ${CMAKE_SOURCE_DIR}/masaustu/gomucu_main.cpp)
  target_link_libraries(gomucu PRIVATE masaustu)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/gomulu_sayfalar.cpp
    COMMAND gomucu ${CMAKE_BINARY_DIR}/gomulu_sayfalar.cpp ${dist} ${sayfa_dosyalari}
    DEPENDS gomucu ${derlenenler}
    VERBATIM)
  add_library(masaustu_sayfalar STATIC ${CMAKE_BINARY_DIR}/gomulu_sayfalar.cpp)
  target_link_libraries(masaustu_sayfalar PUBLIC masaustu)

  add_executable(kopru-deneme ${CMAKE_SOURCE_DIR}/masaustu/test/kopru_deneme_main.cpp)
  target_link_libraries(kopru-deneme PRIVATE masaustu_sayfalar masaustu_test_destek)
  if(TARGET app)
    target_link_libraries(app PUBLIC masaustu_sayfalar)
  endif()
  # The embedded pages' own checks run on the real build output.
  if(TARGET masaustu_test)
    target_link_libraries(masaustu_test PRIVATE masaustu_sayfalar)
  endif()
endif()
