# Packages for players, made with `cmake --install` and CPack.
#
#   Linux:   a Debian game's layout and a .deb      (cpack -G DEB, in the native build)
#   Windows: Vorlani.exe, media/ and the text files in one folder, as a .zip
#            (cpack -G ZIP, in the MinGW build); the exe's icon and version
#            resource are made here too
#
# The game reads media/ relative to its working directory, so on Linux the
# program itself is private (lib/games/vorlani/) and what players start is a
# small launcher in games/ that changes to the data folder first:
#
#   <prefix>/games/vorlani                       launcher (sh), on PATH on Debian
#   <prefix>/lib/games/vorlani/vorlani           the program
#   <prefix>/share/games/vorlani/media/          number.bmp, clic.wav, won.wav
#   <prefix>/share/applications/io.github.vorlani.Vorlani.desktop   desktop entry
#   <prefix>/share/metainfo/io.github.vorlani.Vorlani.metainfo.xml  software-centre listing
#   <prefix>/share/icons/hicolor/NxN/apps/vorlani.png
#   <prefix>/share/man/man6/vorlani.6.gz
#   <prefix>/share/doc/vorlani/copyright, changelog.Debian.gz
#
# The package installs under /usr; `cmake --install` uses CMAKE_INSTALL_PREFIX.
# The launcher is written at install time, so it names the folders of the
# prefix actually installed to.
#
# With -DVORLANI_PACKAGE_TESTS=ON the tests build the package and try it: the
# .deb's contents, lintian, the listing and desktop entry through their
# validators, and installing it here, playing it through its launcher and
# removing it again; the .zip unpacked and played under Wine.

include(${CMAKE_CURRENT_LIST_DIR}/package-test.cmake)

option(VORLANI_PACKAGE_TESTS "Build the packages in the tests and install and play them" OFF)

set(VORLANI_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# What the game reads at run time, and nothing else from media/.
set(VORLANI_MEDIA
  ${PROJECT_SOURCE_DIR}/media/number.bmp
  ${PROJECT_SOURCE_DIR}/media/clic.wav
  ${PROJECT_SOURCE_DIR}/media/won.wav)

# Who answers for the packages: the project itself, the same on every machine
# that builds them (the .deb's Maintainer, its changelog and copyright).
set(VORLANI_MAINTAINER "Vorlani developers <vorlani@users.noreply.github.com>")

# The licence, from LICENSE: its copyright line and its text, for the .deb's
# copyright file and the exe's version resource; the zip carries LICENSE.txt.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VORLANI_LICENCE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT VORLANI_LICENCE MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.+)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the Expat licence's text")
endif()
set(VORLANI_COPYRIGHT "${CMAKE_MATCH_1}")
# A Debian copyright file's licence text: every line indented by one space,
# empty lines as " .".
string(STRIP "${CMAKE_MATCH_2}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
set(VORLANI_LICENCE_TEXT " ${text}")

set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vorlani developers")
set(CPACK_PACKAGE_CONTACT "${VORLANI_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3 by 3 sliding-tile puzzle")
set(CPACK_PACKAGE_DESCRIPTION "Eight numbered tiles and one blank on a 3 by 3 board, dealt in a
random order. Press a tile next to the blank with the mouse and it slides
into the blank. Put the tiles in the order 1 to 8 with the blank last to
win; NEW deals again. A counter shows the moves, a click sounds for every
move and a short tune for a win.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

if(WIN32)
  # Vorlani-<version>-win32/ holding Vorlani.exe, media/, README.txt and LICENSE.txt:
  # unpack, then double-click the exe (Windows starts it in its own folder).
  install(TARGETS Vorlani RUNTIME DESTINATION .)
  install(FILES ${VORLANI_MEDIA} DESTINATION media)
  # The text files with CR LF line ends: Notepad before Windows 10 1809 shows
  # bare LF ones as one long line.
  configure_file(${VORLANI_PACKAGING_DIR}/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)

  # Vorlani.exe's icon and version resource. The icon is drawn at build time
  # by make-icon from the tile picture, as the Linux icons are.
  set(VORLANI_ICO ${CMAKE_BINARY_DIR}/packaging/vorlani.ico)
  add_custom_command(OUTPUT ${VORLANI_ICO}
    COMMAND ${VORLANI_PACKAGING_DIR}/make-icon --ico ${VORLANI_ICO}
    DEPENDS ${VORLANI_PACKAGING_DIR}/make-icon ${PROJECT_SOURCE_DIR}/media/number.bmp VERBATIM)
  # FILEVERSION takes four numbers: 1.0.0 is 1,0,0,0.
  set(VORLANI_RC_VERSION)
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(n ${PROJECT_VERSION_${part}})
    if(n STREQUAL "")
      set(n 0)
    endif()
    list(APPEND VORLANI_RC_VERSION ${n})
  endforeach()
  string(REPLACE ";" "," VORLANI_RC_VERSION "${VORLANI_RC_VERSION}")
  configure_file(${VORLANI_PACKAGING_DIR}/windows/vorlani.rc.in ${CMAKE_BINARY_DIR}/packaging/vorlani.rc @ONLY)
  target_sources(Vorlani PRIVATE ${CMAKE_BINARY_DIR}/packaging/vorlani.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/packaging/vorlani.rc PROPERTIES OBJECT_DEPENDS ${VORLANI_ICO})
  # Read back from the exe with icoutils: the icon's sizes and artwork, the
  # version strings.
  add_test(NAME exe_icon_and_version
    COMMAND python3 ${VORLANI_PACKAGING_DIR}/check-exe-resources.py $<TARGET_FILE:Vorlani> ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})
  set_tests_properties(exe_icon_and_version PROPERTIES ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR})
  vorlani_label(package exe_icon_and_version)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Vorlani)
  set(CPACK_PACKAGE_FILE_NAME Vorlani-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(VORLANI_ZIP ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
  include(CPack)

  if(VORLANI_PACKAGE_TESTS)
    vorlani_package_test(package_zip ZIP vorlani_zip 300)
    add_test(NAME zip_plays_under_wine
      COMMAND ${VORLANI_PACKAGING_DIR}/test-zip ${VORLANI_ZIP} ${CMAKE_BINARY_DIR}/wineprefix)
    # The Wine prefix and its lock come from tests/CMakeLists.txt.
    set_tests_properties(zip_plays_under_wine PROPERTIES
      FIXTURES_REQUIRED "vorlani_zip;wine" RESOURCE_LOCK wine TIMEOUT 300
      ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR})
    vorlani_label(package zip_plays_under_wine)
  endif()
  return()
endif()

include(GNUInstallDirs)
set(VORLANI_INSTALL_GAMESDIR games CACHE STRING
  "Where the launcher goes, relative to the prefix (Debian: /usr/games)")
set(VORLANI_INSTALL_GAMELIBDIR lib/games/vorlani CACHE STRING
  "Where the program goes, relative to the prefix (Debian: /usr/lib/games/vorlani)")
set(VORLANI_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/vorlani CACHE STRING
  "Where media/ goes, relative to the prefix (Debian: /usr/share/games/vorlani)")

install(TARGETS vorlani RUNTIME DESTINATION ${VORLANI_INSTALL_GAMELIBDIR})
# Debian builds its programs with full RELRO; so does ours.
target_link_options(vorlani PRIVATE LINKER:-z,relro,-z,now)
install(FILES ${VORLANI_MEDIA} DESTINATION ${VORLANI_INSTALL_GAMEDATADIR}/media)

# The launcher, from packaging/vorlani.in with the install-time prefix (CPack
# installs with the package's prefix, /usr).
install(CODE "
  set(VORLANI_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/${VORLANI_INSTALL_GAMEDATADIR}\")
  set(VORLANI_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${VORLANI_INSTALL_GAMELIBDIR}/vorlani\")
  configure_file(\"${VORLANI_PACKAGING_DIR}/vorlani.in\" \"${CMAKE_BINARY_DIR}/packaging/launcher/vorlani\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/packaging/launcher/vorlani\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VORLANI_INSTALL_GAMESDIR}\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
")

# The release of PROJECT_VERSION: its time for the Debian changelog, its date
# for the software-centre listing and the manual page.
set(VORLANI_RELEASE_TIME "Mon, 21 Dec 2026 23:46:00 +0000")
if(NOT VORLANI_RELEASE_TIME MATCHES "^[A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "VORLANI_RELEASE_TIME is not like \"Mon, 21 Dec 2026 23:46:00 +0000\"")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month LESS 0)
  message(FATAL_ERROR "VORLANI_RELEASE_TIME: no month ${CMAKE_MATCH_2}")
endif()
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${month}" digits)
if(digits EQUAL 1)
  set(month 0${month})
endif()
set(VORLANI_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1})

# The desktop entry and the listing share the application's id, as software
# centres want: the listing names the entry as what starts the game.
set(VORLANI_APP_ID io.github.vorlani.Vorlani)
install(FILES ${VORLANI_PACKAGING_DIR}/${VORLANI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
configure_file(${VORLANI_PACKAGING_DIR}/${VORLANI_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${VORLANI_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${VORLANI_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 48 64 128 256)
  install(FILES ${VORLANI_PACKAGING_DIR}/icons/vorlani-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME vorlani.png)
endforeach()

# The manual page and the Debian changelog go in compressed, as Debian wants
# them, with no name or time stamp in the gzip header.
set(VORLANI_DEB_RELEASE 1)
set(VORLANI_DEB_VERSION ${PROJECT_VERSION}-${VORLANI_DEB_RELEASE})
configure_file(${VORLANI_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
configure_file(${VORLANI_PACKAGING_DIR}/vorlani.6.in ${CMAKE_BINARY_DIR}/packaging/vorlani.6 @ONLY)
set(VORLANI_GZIP_DOCS)
foreach(pair "${CMAKE_BINARY_DIR}/packaging/vorlani.6|vorlani.6.gz"
             "${CMAKE_BINARY_DIR}/packaging/changelog.Debian|changelog.Debian.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${to}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${from} ${CMAKE_BINARY_DIR}/packaging/${to}
    DEPENDS ${from} VERBATIM)
  list(APPEND VORLANI_GZIP_DOCS ${CMAKE_BINARY_DIR}/packaging/${to})
endforeach()
add_custom_target(vorlani_package_docs ALL DEPENDS ${VORLANI_GZIP_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/packaging/vorlani.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
configure_file(${VORLANI_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

find_program(VORLANI_DPKG dpkg)
if(VORLANI_DPKG)
  execute_process(COMMAND ${VORLANI_DPKG} --print-architecture
    OUTPUT_VARIABLE VORLANI_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(VORLANI_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlani)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME vorlani)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VORLANI_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VORLANI_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME vorlani_${VORLANI_DEB_VERSION}_${VORLANI_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLANI_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: what the program links (X11 with the extensions SDL2 uses,
# FreeType, fontconfig and the C/C++ runtime; Debian's SDL2 instead with
# VORLANI_SYSTEM_SDL2), as dpkg-shlibdeps finds it. The static SDL2 opens
# PulseAudio or ALSA only when the game first plays a sound; without either
# the game plays silently, so they are recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0, libasound2")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(VORLANI_DEB ${CPACK_PACKAGE_DIRECTORY}/${CPACK_DEBIAN_FILE_NAME})
include(CPack)

if(VORLANI_PACKAGE_TESTS)
  vorlani_package_test(package_deb DEB vorlani_deb 300)

  add_test(NAME install_prefix_plays COMMAND ${VORLANI_PACKAGING_DIR}/test-install ${CMAKE_BINARY_DIR})
  set_tests_properties(install_prefix_plays PROPERTIES TIMEOUT 300 ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR})

  if(VORLANI_SYSTEM_SDL2)
    set(sdl2 system)
  else()
    set(sdl2 static)
  endif()
  add_test(NAME deb_contents
    COMMAND python3 ${VORLANI_PACKAGING_DIR}/check-deb.py ${VORLANI_DEB} ${PROJECT_SOURCE_DIR} --sdl2 ${sdl2})
  add_test(NAME deb_lintian COMMAND ${VORLANI_PACKAGING_DIR}/test-lintian ${VORLANI_DEB})
  # The listing and the desktop entry through their validators, the version
  # and the licence as the package states them.
  add_test(NAME deb_metainfo_desktop_licence
    COMMAND python3 ${VORLANI_PACKAGING_DIR}/check-deb-metadata.py ${VORLANI_DEB} ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})
  # Installs the package on this machine (root only; skipped otherwise), plays
  # it through /usr/games/vorlani and purges it again. Its waits for the
  # package lock (up to three minutes for each dpkg call) fit in its time.
  add_test(NAME deb_install_play_remove COMMAND ${VORLANI_PACKAGING_DIR}/test-deb-install ${VORLANI_DEB})
  set_tests_properties(deb_contents deb_lintian deb_metainfo_desktop_licence deb_install_play_remove PROPERTIES
    FIXTURES_REQUIRED vorlani_deb)
  set_tests_properties(deb_lintian PROPERTIES TIMEOUT 900)
  set_tests_properties(deb_contents deb_metainfo_desktop_licence PROPERTIES ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR})
  set_tests_properties(deb_install_play_remove PROPERTIES
    TIMEOUT 1200 SKIP_RETURN_CODE 77 RESOURCE_LOCK dpkg ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR})
  vorlani_label(package install_prefix_plays deb_contents deb_lintian deb_metainfo_desktop_licence
    deb_install_play_remove)
endif()
