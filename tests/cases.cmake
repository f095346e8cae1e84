# The files of the test suites, listed once for the native suite
# (tests/CMakeLists.txt) and the browser's (tests/web/CMakeLists.txt). A new
# test file goes into one of these two lists and lands in both suites: cases
# of our Win32 in platform/, of the game in game/; what they share (the
# conformance helpers support.h, the game's fixture game_fixture.h) here.

# Cases that use only Win32 calls (and the pure rules), with what they need:
# built into the native suite, the Windows build's test program (under Wine,
# against the real API) and the browser's suite.
set(VORLANI_WIN32_CASES
  platform/gdi_conformance_test.cpp
  platform/gdi_edges_conformance_test.cpp
  platform/window_conformance_test.cpp
  game/rules_test.cpp
  game/draw_conformance_test.cpp
  support.cpp
)
# Cases on the headless host, with their fixture: the native and the
# browser's suites.
set(VORLANI_HEADLESS_CASES
  platform/headless_platform_test.cpp
  platform/gdi_deferral_test.cpp
  platform/media_test.cpp
  platform/rest_test.cpp
  platform/text_golden_test.cpp
  game/moves_test.cpp
  game/newbutton_test.cpp
  game/edges_test.cpp
  game/frame_test.cpp
  game/run_test.cpp
  game/rest_run_test.cpp
  game/page_glyphs_test.cpp
  game_fixture.cpp
)
list(TRANSFORM VORLANI_WIN32_CASES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM VORLANI_HEADLESS_CASES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
# The program's own entry and start-up, which the cases start and reset.
list(APPEND VORLANI_WIN32_CASES ${CMAKE_SOURCE_DIR}/shell/main.cpp)
# What the cases include of their own: support.h and game_fixture.h.
set(VORLANI_CASES_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
# The font requests and the characters the page's glyphs are prepared for,
# which the game's text must keep to.
set(VORLANI_FONT_REQUESTS ${CMAKE_SOURCE_DIR}/web/font-requests.txt)
set(VORLANI_FONT_CHARACTERS ${CMAKE_SOURCE_DIR}/web/font-characters.txt)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/game/page_glyphs_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "VORLANI_FONT_REQUESTS=\"${VORLANI_FONT_REQUESTS}\";VORLANI_FONT_CHARACTERS=\"${VORLANI_FONT_CHARACTERS}\"")
# What a case writes for a developer to look at (the golden text test's frame
# when it differs) goes into the build folder of the suite that ran it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/platform/text_golden_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "VORLANI_TEST_OUTPUT_DIR=\"${CMAKE_CURRENT_BINARY_DIR}\"")
