# The window benchmark's copies of the program (bench/window_bench drives
# them): the shipped game and entry, linked with a frame counter wrapped
# around RenderFrame and Shutdown. Included from the top-level CMakeLists.txt
# in both builds, after the program targets.
set(WINDOW_BENCH_WRAP -Wl,--wrap=_Z11RenderFramev -Wl,--wrap=_Z8Shutdownv)
if(WIN32)
  add_executable(VorlaniWindowBench WIN32 EXCLUDE_FROM_ALL
    ${CMAKE_SOURCE_DIR}/shell/main.cpp ${CMAKE_SOURCE_DIR}/bench/window_frame_count.cpp)
  target_link_libraries(VorlaniWindowBench PRIVATE vorlani_game)
  target_link_options(VorlaniWindowBench PRIVATE -static -static-libgcc -static-libstdc++ ${WINDOW_BENCH_WRAP})
else()
  add_executable(vorlani_window_bench EXCLUDE_FROM_ALL
    ${CMAKE_SOURCE_DIR}/shell/main.cpp ${CMAKE_SOURCE_DIR}/bench/window_frame_count.cpp)
  target_link_libraries(vorlani_window_bench PRIVATE vorlani_game vorlani_platform_sdl)
  target_link_options(vorlani_window_bench PRIVATE ${WINDOW_BENCH_WRAP})
endif()
