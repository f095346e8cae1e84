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
# vorlani_label(LABEL TEST...). ctest -L runs with the chosen tests the
# fixtures they need (the Wine prefix, the .deb), whatever their labels.
include_guard(GLOBAL)

function(vorlani_label label)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS ${label})
endfunction()

# vorlani_directory_label(LABEL): every test the calling folder adds, before
# or after this line, carries LABEL. Given when the folder is done (its TESTS);
# ctest's own labels of a folder reach only its tests run in that folder.
function(vorlani_directory_label label)
  # A deferred call's arguments are read when it runs: the label goes in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vorlani_label_folder_now ${label})")
endfunction()
function(vorlani_label_folder_now label)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    vorlani_label(${label} ${tests})
  endif()
endfunction()

# The build's own label (wine or web; none natively) on every test of the
# calling folder.
function(vorlani_build_label)
  if(WIN32)
    vorlani_directory_label(wine)
  elseif(EMSCRIPTEN)
    vorlani_directory_label(web)
  endif()
endfunction()
