// The SDL host's sound output: the audio device's life and what it plays.
#include <SDL.h>

#include <cstdio>

#include "host/host.h"
#include "host/sdl/quiet.h"

namespace {

struct Audio {
    bool tried = false;
    bool lost = false;  // a sound output that played went away
    SDL_AudioDeviceID device = 0;
};

Audio audio;

// The sound output opens for the first sound. Where there is none then, the
// game stays silent. One that goes away later (a sound server restarted, a
// device unplugged) is let go at the next sound, which opens the output
// afresh, once; each sound after that tries once more until one opens. The
// lost device is not closed: closing waits for SDL's audio thread to drain,
// some 50 ms the frame would stall for. It stays, silent, until the end.
void OpenAudio() {
    if (audio.device && SDL_GetAudioDeviceStatus(audio.device) == SDL_AUDIO_STOPPED) {
        std::fprintf(stderr,
                     "vorlani: lost the sound output; the game plays on and tries it again at its next sound\n");
        audio.device = 0;
        audio.lost = true;
    }
    if (audio.device || (audio.tried && !audio.lost)) return;
    if (!audio.tried) {
        audio.tried = true;
        host::quiet::QuietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    }
    SDL_AudioSpec want{};
    want.freq = host::kSoundRate;
    want.format = AUDIO_S16SYS;
    want.channels = host::kSoundChannels;
    want.samples = 1024;
    SDL_AudioSpec have{};
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    if (audio.device) {
        SDL_PauseAudioDevice(audio.device, 0);
        audio.lost = false;
    }
}

}  // namespace

namespace host {

void PlaySound(std::shared_ptr<const Sound> sound) {
    if (!sound) {
        if (audio.device) SDL_ClearQueuedAudio(audio.device);
        return;
    }
    OpenAudio();
    if (!audio.device) return;  // no device: the game goes on in silence
    SDL_ClearQueuedAudio(audio.device);
    if (!sound->samples.empty())
        SDL_QueueAudio(audio.device, sound->samples.data(),
                       static_cast<Uint32>(sound->samples.size() * sizeof(int16_t)));
}

}  // namespace host
