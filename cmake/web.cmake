# The browser edition, with Debian's emscripten. scripts/web configures it:
#
#   cmake -S . -B build/web-cmake -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/web.cmake \
#         -DVORLANI_WEB_DEPS="<FreeType prefix>;<SDL2 prefix>"    (from scripts/deps web)
set(VORLANI_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where Debian's emscripten lives")
include(${VORLANI_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emcc runs its JavaScript tools under node with Debian's node modules.
set(VORLANI_NODE_PATH /usr/share/nodejs CACHE PATH "Node modules emcc's tools need (acorn)")
set(ENV{NODE_PATH} ${VORLANI_NODE_PATH})
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER env NODE_PATH=${VORLANI_NODE_PATH})
  set(CMAKE_${lang}_LINKER_LAUNCHER env NODE_PATH=${VORLANI_NODE_PATH})
endforeach()

# Programs built for node (the test suite) run under it; this emscripten's
# loader takes node's own fetch for a browser's, so that is turned off.
find_program(VORLANI_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLANI_NODE};--no-experimental-fetch CACHE STRING
  "How programs built for node are run" FORCE)

# The page is downloaded by every player: a Release build is made for size,
# -Oz, which the link passes on to binaryen's optimiser (wasm-opt) and to its
# choice of the C library, and as bitcode that the link optimises as one
# program (-flto) with FreeType and the C and C++ libraries (and SDL2, in
# what the build runs under node), which scripts/deps web builds the same
# way: what nothing calls is left out, and
# what is called from one place goes inline there.
set(CMAKE_C_FLAGS_RELEASE "-Oz -flto -DNDEBUG" CACHE STRING "Release flags of the browser edition" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -DNDEBUG" CACHE STRING "Release flags of the browser edition" FORCE)
