// Frame counter for the window benchmark, linked into a benchmark-only copy
// of the program with the linker's --wrap, so the game's own sources stay as
// they ship:
//   --wrap=RenderFrame   every frame passes through here first
//   --wrap=Shutdown      the end sequence writes the count
//
// In the Linux copy also
//   --wrap=PlaySoundA    each sound started is logged
//
// Each is a name with C linkage, and each wrapper is declared with the type
// of the function it wraps, from the game's or the platform's own header: a
// changed signature fails the build here.
//
// VORLANI_FRAMES names the file the count goes to (standard error if unset).
// VORLANI_SOUNDS names a file that gets, for each sound the game starts, the
// machine's monotonic clock in seconds at the call (the clock Python's
// time.monotonic() reads), one a line.
// VORLANI_FRAME_WINDOW="FROM,TO" (milliseconds after the first frame) also
// counts the frames that start inside that span, so a benchmark can match
// the span over which it measured CPU time.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/frame.h"
#include "shell/shutdown.h"

#ifndef _WIN32
#include <time.h>

#include "platform.h"
#endif

extern "C" {
decltype(RenderFrame) __real_RenderFrame, __wrap_RenderFrame;
decltype(Shutdown) __real_Shutdown, __wrap_Shutdown;
#ifndef _WIN32
decltype(PlaySoundA) __real_PlaySoundA, __wrap_PlaySoundA;
#endif
}

namespace {

using Clock = std::chrono::steady_clock;

long long totalFrames;
long long windowFrames;
Clock::time_point firstFrame;
Clock::time_point lastFrame;
Clock::time_point windowFrom;
Clock::time_point windowTo;
bool haveWindow;

void StartCounting(Clock::time_point now) {
    firstFrame = now;
    const char* span = std::getenv("VORLANI_FRAME_WINDOW");
    long from = 0, to = 0;
    if (span && std::sscanf(span, "%ld,%ld", &from, &to) == 2 && to > from) {
        windowFrom = now + std::chrono::milliseconds(from);
        windowTo = now + std::chrono::milliseconds(to);
        haveWindow = true;
    }
}

}  // namespace

void __wrap_RenderFrame() {
    Clock::time_point now = Clock::now();
    if (totalFrames == 0) StartCounting(now);
    ++totalFrames;
    lastFrame = now;
    if (haveWindow && now >= windowFrom && now < windowTo) ++windowFrames;
    __real_RenderFrame();
}

void __wrap_Shutdown() {
    __real_Shutdown();
    // Shutdown runs once more when the tile picture is missing; the last
    // call writes the final count.
    long long spanMs =
        totalFrames ? std::chrono::duration_cast<std::chrono::milliseconds>(lastFrame - firstFrame).count() : 0;
    const char* path = std::getenv("VORLANI_FRAMES");
    FILE* out = path ? std::fopen(path, "w") : stderr;
    if (!out) return;
    std::fprintf(out, "frames %lld window %lld span_ms %lld\n", totalFrames, haveWindow ? windowFrames : -1, spanMs);
    if (out != stderr) std::fclose(out);
}

#ifndef _WIN32
BOOL __wrap_PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* path = std::getenv("VORLANI_SOUNDS")) {
        if (FILE* out = std::fopen(path, "a")) {
            std::fprintf(out, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            std::fclose(out);
        }
    }
    return __real_PlaySoundA(sound, module, flags);
}
#endif
