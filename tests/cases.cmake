# The files of the test suites, listed once for the native suite
# (tests/CMakeLists.txt) and the browser's (tests/web/CMakeLists.txt). A new
# test file goes into one of these two lists and lands in both suites.

# Cases that use only Win32 calls (and the pure rules), with what they need:
# built into the native suite, the Windows build's test program (under Wine,
# against the real API) and the browser's suite.
set(VORLANI_WIN32_CASES
  rules_test.cpp
  gdi_conformance_test.cpp
  gdi_edges_conformance_test.cpp
  draw_conformance_test.cpp
  window_conformance_test.cpp
  support.cpp
)
# Cases on the headless host, with their fixture: the native and the
# browser's suites.
set(VORLANI_HEADLESS_CASES
  game_fixture.cpp
  headless_platform_test.cpp
  gdi_deferral_test.cpp
  moves_test.cpp
  newbutton_test.cpp
  edges_test.cpp
  frame_test.cpp
  run_test.cpp
  media_test.cpp
  text_golden_test.cpp
)
list(TRANSFORM VORLANI_WIN32_CASES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM VORLANI_HEADLESS_CASES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
# The program's own entry and start-up, which the cases start and reset.
list(APPEND VORLANI_WIN32_CASES ${CMAKE_SOURCE_DIR}/shell/main.cpp)
