# The damaged pictures and sounds media_test.cpp tries, written from their one
# table (harness/media.py) into the build, for the suite `target`, which is
# told where they are (VORLANI_MEDIA_CASES). Used by the native and the web
# suites.
function(vorlani_media_cases target)
  set(cases ${CMAKE_BINARY_DIR}/media_cases)
  add_custom_command(OUTPUT ${cases}/pictures.txt ${cases}/sounds.txt
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${CMAKE_SOURCE_DIR} python3 -m harness.media --write ${cases}
    DEPENDS ${CMAKE_SOURCE_DIR}/harness/__init__.py ${CMAKE_SOURCE_DIR}/harness/media.py
            ${CMAKE_SOURCE_DIR}/media/number.bmp ${CMAKE_SOURCE_DIR}/media/clic.wav ${CMAKE_SOURCE_DIR}/media/won.wav
    COMMENT "Writing the damaged media cases into ${cases}" VERBATIM)
  add_custom_target(${target}_media_cases DEPENDS ${cases}/pictures.txt ${cases}/sounds.txt)
  add_dependencies(${target} ${target}_media_cases)
  target_compile_definitions(${target} PRIVATE VORLANI_MEDIA_CASES="${cases}")
endfunction()
