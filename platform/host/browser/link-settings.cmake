# The browser's side of platform/: FreeType (for the font module) and SDL2
# (for the decoders, decoders/decoders.cpp; none of its drivers) built with emcc by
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
# the page's files in place of emscripten's file system (host/browser/files.js),
# and ASYNCIFY, which lets the program block in its own loop as on the
# desktop while the host's waits hand the browser its turn.
#
# ASYNCIFY rewrites only the functions that can be on the stack when the
# program waits, so that everything else (FreeType, SDL's readers, the C
# library, most of the game) compiles as it would without it: the host's
# two waits (vorlani_web_wait: Sleep, and GetMessageA's wait for input;
# vorlani_web_yield: the turn PollEvent gives the browser), whatever calls
# them, and whatever sends a window a message, since the game's window
# procedure polls the buttons while it paints a frame (GetAsyncKeyState
# takes the host's events, and with them a turn). A function that calls one
# of these must be named here too, or a wait inside it breaks the program.
# No test catches a name left out: the page test plays a game through all
# of these, but a function left out is run again from its start when the
# wait returns, which for most of them changes nothing that shows. Names
# are as the WebAssembly name section spells them; emcc reads them from a
# file, one a line. The link warns of the names no function has any more: those the
# link-time optimiser put inline into their one caller, which is on the list.
set(VORLANI_WEB_WAITING
  # the program's entry (entry/main.cpp) and the host
  main "host::PollEvent*" "host::WaitEvent*" "host::Sleep*" "host::Exit*"
  # kernel32, and user32's message loop and messages sent
  "Sleep*" "ExitProcess*" "GetMessageA*" "PeekMessageA*" "GetAsyncKeyState*" "DispatchMessageA*"
  "SendMessageA*" "DefWindowProcA*" "CreateWindowExA*" "ShowWindow*" "DestroyWindow*"
  "platform::user32::Send*" "(anonymous namespace)::PumpHost*" "(anonymous namespace)::TakeMessage*"
  "(anonymous namespace)::BeforeMouseMove*" "(anonymous namespace)::SendPosChange*"
  "(anonymous namespace)::Deactivate*" "(anonymous namespace)::Unmake*"
  # the game: its loop, its window (closed when the tile picture fails to load) and the frame its procedure paints
  "WinMain*" "StartUp*" "RunMainLoop*" "PumpMessage*" "EndSequence*" "CreateGameWindow*" "LoadTileSheet*" "Shutdown*"
  "WindowProc*" "RenderFrame*" "HandleNewButton*" "TryMoveTile*" "PollMouseButtons*")
list(JOIN VORLANI_WEB_WAITING "\n" waiting)
file(WRITE ${CMAKE_BINARY_DIR}/asyncify-only.txt "${waiting}\n")

add_library(vorlani_web_page INTERFACE)
target_link_options(vorlani_web_page INTERFACE
  "--js-library=${CMAKE_CURRENT_LIST_DIR}/page.js"
  "--js-library=${CMAKE_CURRENT_LIST_DIR}/files.js"
  -sFILESYSTEM=0
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['vorlani_web_wait','vorlani_web_yield']"
  "-sASYNCIFY_ONLY=@${CMAKE_BINARY_DIR}/asyncify-only.txt"
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # the smaller of emscripten's two allocators: the game allocates little, and rarely
  -sMALLOC=emmalloc)
set_property(TARGET vorlani_web_page PROPERTY INTERFACE_LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page.js
  ${CMAKE_CURRENT_LIST_DIR}/files.js)
