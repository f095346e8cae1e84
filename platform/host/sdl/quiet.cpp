// The sound libraries' notes (quiet.h). Without a sound card ALSA
// writes eight lines while the game tries it, and PulseAudio's client writes
// one each time it can't make its folder in a read-only home; the game plays
// on in silence either way, so the player is told nothing.
#include "host/sdl/quiet.h"

#include <dlfcn.h>

#include <cstdlib>

namespace host::quiet {

void SoundServerNotesToSystemLog() { setenv("PULSE_LOG_SYSLOG", "1", 0); }  // one the user set is kept

namespace {

// ALSA's error handler: where its library, and each plugin it loads, reports.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);

void Silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsa() {
    // SDL loads ALSA's library only when the sound output opens, and unloads
    // it when the sound closes: this handle keeps it, and the handler set on
    // it, for the rest of the run.
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    static bool set = false;
    if (!alsa || set) return;
    set = true;
    if (auto setHandler = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(Silent);
}

}  // namespace host::quiet
