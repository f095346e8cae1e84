# The browser's side of platform/: FreeType (for the font module) and SDL2
# (for the decoders, decode.cpp; none of its drivers) built with emcc by
# scripts/deps web (their install prefixes in VORLANI_WEB_DEPS), and what
# the page's host needs at link time. Included by platform/CMakeLists.txt in
# the web build.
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
# and ASYNCIFY, which lets the program block in its own loop as on the
# desktop while the host's waits hand the browser its turn.
add_library(vorlani_web_page INTERFACE)
target_link_options(vorlani_web_page INTERFACE
  "--js-library=${CMAKE_CURRENT_SOURCE_DIR}/host_web.js"
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['vorlani_web_wait','vorlani_web_yield']"
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1)
set_property(TARGET vorlani_web_page PROPERTY INTERFACE_LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host_web.js)
