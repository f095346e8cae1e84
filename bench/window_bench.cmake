# The window benchmark's copies of the program (bench/window_bench drives
# them): the shipped game and entry, linked with a frame counter wrapped
# around RenderFrame and Shutdown. Included from the top-level CMakeLists.txt
# in both builds, after the program targets. The test command only checks
# that the benchmark runs: a second of each case, the figures not judged.
set(WINDOW_BENCH_WRAP -Wl,--wrap=RenderFrame -Wl,--wrap=Shutdown)
if(WIN32)
  add_executable(VorlaniWindowBench WIN32
    ${CMAKE_SOURCE_DIR}/shell/main.cpp ${CMAKE_SOURCE_DIR}/bench/window_frame_count.cpp)
  target_link_libraries(VorlaniWindowBench PRIVATE vorlani_game)
  target_link_options(VorlaniWindowBench PRIVATE -static -static-libgcc -static-libstdc++ ${WINDOW_BENCH_WRAP})
  add_test(NAME window_bench_wine
    COMMAND python3 ${CMAKE_SOURCE_DIR}/bench/window_bench --seconds 1 --pacing-runs 1 --rests 0.5 --rest-presses 1
            --wine $<TARGET_FILE:VorlaniWindowBench> --prefix ${CMAKE_BINARY_DIR}/wineprefix)
  set_tests_properties(window_bench_wine PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 180
    ENVIRONMENT PYTHONPATH=${CMAKE_SOURCE_DIR} LABELS bench)
else()
  add_executable(vorlani_window_bench
    ${CMAKE_SOURCE_DIR}/shell/main.cpp ${CMAKE_SOURCE_DIR}/bench/window_frame_count.cpp)
  target_link_libraries(vorlani_window_bench PRIVATE vorlani_game vorlani_platform_sdl)
  target_link_options(vorlani_window_bench PRIVATE ${WINDOW_BENCH_WRAP} -Wl,--wrap=PlaySoundA)
  add_test(NAME window_bench_linux
    COMMAND python3 ${CMAKE_SOURCE_DIR}/bench/window_bench --seconds 1 --pacing-runs 1 --rests 0.5 --rest-presses 1
            --linux $<TARGET_FILE:vorlani_window_bench>)
  set_tests_properties(window_bench_linux PROPERTIES TIMEOUT 120 ENVIRONMENT PYTHONPATH=${CMAKE_SOURCE_DIR}
    PASS_REGULAR_EXPRESSION "process start to first frame on screen, Linux .* (met|not met)" LABELS "bench;slow")
endif()
