# The tests' labels, for `ctest -L LABEL` (only those) and `-LE LABEL` (all
# but those):
#
#   unit     the cases of vorlani_tests in the native build: seconds in all,
#            no display, nothing but the build
#   e2e      the real program on a virtual display of its own (tests/e2e/,
#            the damaged media)
#   sound    those of them that record what it plays to a sound server
#   package  the packages made and tried (cmake/packaging.cmake)
#   bench    the benchmarks, run briefly, their figures not judged
#   slow     a test that takes 20 s or more here, or minutes on two cores (a
#            whole build, a run under valgrind)
#   wine     every test of the Windows build (build/windows)
#   web      every test of the browser edition's build (build/web-cmake)
#
# What needs no line of its own: a GoogleTest case in vorlani_tests is `unit`,
# a test in tests/e2e/ is `e2e`, any test of the Windows or browser build is
# `wine` or `web`. Any other test is given its labels where it is added, with
# vorlani_label(LABEL TEST...).
include_guard(GLOBAL)

function(vorlani_label label)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS ${label})
endfunction()

# Every test of the calling directory carries the build's own label (wine or
# web; none natively). ctest gives a directory's labels to each of its tests,
# so each folder that adds tests calls this once.
function(vorlani_build_label)
  if(WIN32)
    set_property(DIRECTORY APPEND PROPERTY LABELS wine)
  elseif(EMSCRIPTEN)
    set_property(DIRECTORY APPEND PROPERTY LABELS web)
  endif()
endfunction()
