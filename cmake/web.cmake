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
