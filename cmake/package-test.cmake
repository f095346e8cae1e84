# Included at the top of the tree by each build's packaging: its tests there
# carry the build's label (cmake/test-labels.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/test-labels.cmake)
vorlani_build_label()

# A test that makes this build's package with CPack, as players get it, and
# sets up `fixture` for the tests that take the package from there.
function(vorlani_package_test name generator fixture timeout)
  add_test(NAME ${name}
    COMMAND ${CMAKE_CPACK_COMMAND} -G ${generator} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT ${timeout})
  vorlani_label(package ${name})
endfunction()
