# The browser's side of platform/: FreeType and SDL2 built with emcc by
# scripts/deps web (their install prefixes in VORLANI_WEB_DEPS), and what the
# page's host needs at link time. Included by
# platform/CMakeLists.txt in the web build. SDL2 is only for the desktop's
# decoders (decoders/decoders.cpp, none of its drivers) in what the build runs
# under node: the tool that decodes the site's media (web/decode_media.cpp)
# and the tests. FreeType is only for its glyph source
# (gdi32/font/freetype.cpp) in the same: the tool that prepares the page's
# glyphs (tools/prepare_glyphs.cpp) and the tests. The page's program links
# neither: its decoders read what the media tool wrote
# (decoders/plain.cpp), its text the glyphs the glyph tool wrote
# (gdi32/font/prepared.cpp).
include(${CMAKE_SOURCE_DIR}/cmake/web-python.cmake)

set(VORLANI_WEB_DEPS "" CACHE STRING "Install prefixes of FreeType and SDL2 built with emcc (scripts/deps web)")

foreach(lib freetype SDL2)
  unset(found)
  foreach(prefix ${VORLANI_WEB_DEPS})
    if(NOT found AND EXISTS ${prefix}/lib/lib${lib}.a)
      set(found ${prefix})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "lib${lib}.a is in none of VORLANI_WEB_DEPS (${VORLANI_WEB_DEPS}); scripts/deps web builds it")
  endif()
  add_library(vorlani_web_${lib} STATIC IMPORTED GLOBAL)
  set_target_properties(vorlani_web_${lib} PROPERTIES IMPORTED_LOCATION ${found}/lib/lib${lib}.a)
  set(VORLANI_WEB_${lib}_PREFIX ${found})
endforeach()
target_include_directories(vorlani_web_freetype INTERFACE ${VORLANI_WEB_freetype_PREFIX}/include/freetype2)
target_include_directories(vorlani_web_SDL2 INTERFACE ${VORLANI_WEB_SDL2_PREFIX}/include/SDL2)

# Win32 programs count on the first 64 KiB of the address space never being
# theirs: a class or atom name below 0x10000 is an atom, not a pointer. The
# linker puts static data at 1 KiB unless told otherwise.
add_library(vorlani_web_address_space INTERFACE)
target_link_options(vorlani_web_address_space INTERFACE -sGLOBAL_BASE=65536)

# What a program on the page's host links with: the host's JavaScript half,
# its sound (host/browser/sound.js), the page's files in place of emscripten's
# file system (host/browser/files.js),
# and ASYNCIFY, which lets the program block in its own loop as on the
# desktop while the host's waits hand the browser its turn.
#
# ASYNCIFY rewrites only the functions that can be on the stack when the
# program waits, so that everything else (the C library, most of the game)
# compiles as it would without it. Binaryen finds
# them itself, from the calls it sees: every function that can reach one of
# the host's waits (vorlani_web_wait: Sleep, and GetMessageA's wait for
# input; vorlani_web_yield: the turn PollEvent gives the browser) through
# direct calls, whatever it is called and however the optimiser put it
# inline. What it can't follow is a call through a pointer, and counting
# every one of those as a possible wait would rewrite most of FreeType, so it
# ignores them
# (ASYNCIFY_IGNORE_INDIRECT) but for the one that can reach a wait: user32's
# call of a window procedure (Send, in user32/state.h), which the game's
# procedure polls the buttons under while it paints (GetAsyncKeyState takes
# the host's events, and with them a turn). Send is named for its call
# through the pointer (ASYNCIFY_ADD), and calls vorlani_web_procedure, a wait
# that never waits, so that whatever calls Send is found as well.
#
# A name binaryen finds no function for is only a warning to emcc; here it
# fails the link (asyncify_check.py), since it means Send is gone (put inline
# or renamed) and a wait inside a window procedure would break the page.
file(WRITE ${CMAKE_BINARY_DIR}/asyncify-add.txt "platform::user32::Send(*)\n")
vorlani_python_with(VORLANI_LINK_CHECK_PYTHON subprocess python3)
# vorlani_web_program(TARGET): the link of a program on the page's host goes through that check.
function(vorlani_web_program target)
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${VORLANI_LINK_CHECK_PYTHON}
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/asyncify_check.py -- ${CMAKE_CXX_LINKER_LAUNCHER})
endfunction()

add_library(vorlani_web_page INTERFACE)
target_link_options(vorlani_web_page INTERFACE
  "--js-library=${CMAKE_CURRENT_LIST_DIR}/page.js"
  "--js-library=${CMAKE_CURRENT_LIST_DIR}/sound.js"
  "--js-library=${CMAKE_CURRENT_LIST_DIR}/files.js"
  -sFILESYSTEM=0
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['vorlani_web_wait','vorlani_web_yield','vorlani_web_procedure']"
  -sASYNCIFY_IGNORE_INDIRECT
  "-sASYNCIFY_ADD=@${CMAKE_BINARY_DIR}/asyncify-add.txt"
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # the smaller of emscripten's two allocators: the game allocates little, and rarely
  -sMALLOC=emmalloc)
set_property(TARGET vorlani_web_page PROPERTY INTERFACE_LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page.js
  ${CMAKE_CURRENT_LIST_DIR}/sound.js ${CMAKE_CURRENT_LIST_DIR}/files.js)
