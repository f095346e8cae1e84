# Writes the site's service worker, SITE/sw.js, from web/sw.js.in:
#
#   cmake -DSITE=<site> -DVERSION=<release> -DFILES="index.html;vorlani.js;..." -P web/service-worker.cmake
#
# Its cache is named after the release and a digest of the files as they are
# in SITE now, so a new release, or any rebuilt file, is a new sw.js that the
# browser installs in place of the old. The web build runs this after the
# site is assembled; tests run it to make a site of another version.
foreach(var SITE VERSION FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "service-worker.cmake: ${var} is not set")
  endif()
endforeach()

set(digests "")
set(VORLANI_WEB_FILE_LIST "")
foreach(file ${FILES})
  if(NOT EXISTS ${SITE}/${file})
    message(FATAL_ERROR "service-worker.cmake: ${SITE}/${file} is missing")
  endif()
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  if(VORLANI_WEB_FILE_LIST)
    string(APPEND VORLANI_WEB_FILE_LIST ", ")
  endif()
  string(APPEND VORLANI_WEB_FILE_LIST "'${file}'")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 12 build)
set(VORLANI_WEB_RELEASE ${VERSION}-${build})
configure_file(${CMAKE_CURRENT_LIST_DIR}/sw.js.in ${SITE}/sw.js @ONLY)
