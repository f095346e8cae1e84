# The browser edition for players: the static site as one zip,
# packages/Vorlani-<version>-web.zip (cpack in the web build), beside the
# .deb and the Windows zip of the other builds. Unpacked, it is served as it
# is by any web server; web/README.txt, inside it, says how.
# Every file of the site, so that the zip holds all its service worker keeps.
foreach(name ${VORLANI_WEB_SITE_NAMES} sw.js)
  get_filename_component(folder ${name} DIRECTORY)
  if(NOT folder)
    set(folder .)
  endif()
  install(FILES ${VORLANI_WEB_SITE}/${name} DESTINATION ${folder})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/web/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Vorlani)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vorlani developers")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_FILE_NAME Vorlani-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(VORLANI_WEB_ZIP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
include(CPack)

# The zip made from this build, unpacked and played in the browser as the
# site itself is (tests/web/browser_test.py).
if(VORLANI_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/package-test.cmake)
  vorlani_package_test(web_package_zip ZIP web_zip 120)
  add_test(NAME web_zip_plays
    COMMAND ${VORLANI_WEB_PYTHON} ${PROJECT_SOURCE_DIR}/tests/web/browser_test.py --zip ${VORLANI_WEB_ZIP}
            --decoded ${VORLANI_WEB_MEDIA})
  set_tests_properties(web_zip_plays PROPERTIES FIXTURES_REQUIRED web_zip TIMEOUT 180)
endif()
