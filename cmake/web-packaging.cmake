# The browser edition for players: the static site as one zip,
# packages/Vorlani-<version>-web.zip (cpack in the web build), beside the
# .deb and the Windows zip of the other builds. Unpacked, it is served as it
# is by any web server; web/README.txt, inside it, says how.
install(FILES ${VORLANI_WEB_SITE}/index.html ${VORLANI_WEB_SITE}/vorlani.png ${VORLANI_WEB_SITE}/vorlani.js ${VORLANI_WEB_SITE}/vorlani.wasm
  ${PROJECT_SOURCE_DIR}/web/README.txt DESTINATION .)
install(DIRECTORY ${VORLANI_WEB_SITE}/media ${VORLANI_WEB_SITE}/fonts DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Vorlani)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vorlani developers")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_FILE_NAME Vorlani-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(VORLANI_WEB_ZIP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
include(CPack)
