// The SDL host's sound output: the audio device's life and what it plays.
//
// All that can wait happens on a thread of the output's own, never on the
// game's: SDL's open (round trips to the sound server), its close (SDL lets
// its audio thread drain for some 50 ms) and choosing the driver afresh. The
// game's thread only leaves the sound it asks for in a mailbox; nothing of
// the game runs on the sound thread, which sleeps while nothing plays.
//
// The output's life, on the sound thread:
// - it opens for a sound when none is open;
// - once it has played its last sound and stayed idle for kIdle it closes:
//   an open device's audio thread wakes hundreds of times a second to feed
//   silence. The driver stays where it sleeps too (PulseAudio's); any other
//   is let go with the device (ALSA's wakes ten times a second to watch for
//   new cards);
// - an output that went away (a sound server restarted, a device unplugged)
//   is said once on standard error and let go with its driver, whose view of
//   the server has gone too; the next sound opens the output afresh;
// - a try that opened nothing (no sound server yet, no card) lets the driver
//   go; a sound at least kRetry later tries again with the driver chosen
//   afresh, so a sound server that starts later is found and a fallback
//   chosen while it was down doesn't stick.
#include <SDL.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/host.h"
#include "host/sdl/desktop.h"
#include "host/sdl/quiet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kIdle = std::chrono::seconds(2);
constexpr auto kRetry = std::chrono::seconds(1);
// How long the end of the program waits for the sound thread to be done with
// SDL: a close takes some 50 ms, a sound server that doesn't answer longer.
constexpr auto kEndWait = std::chrono::seconds(1);

// What the game's thread leaves for the sound thread. Never destroyed: the
// sound thread may still wait on it while the program's statics go.
struct Mailbox {
    std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<const host::Sound> sound;  // null: stop what plays
    bool asked = false;                        // `sound` waits to be played
    bool started = false;                      // the sound thread runs
    bool ending = false;                       // the program ends: no more SDL calls
    bool ended = false;                        // the sound thread has made its last
};

Mailbox& Box() {
    static Mailbox* box = new Mailbox;
    return *box;
}

// The output as the sound thread alone sees it.
struct Output {
    bool driver = false;  // SDL's audio subsystem is up
    SDL_AudioDeviceID device = 0;
    bool failed = false;  // the last try opened nothing
    Clock::time_point tried;
    Clock::time_point idleAt;  // when the device closes if nothing more plays
};

Output output;

void SayLost() {
    std::fprintf(stderr, "vorlani: lost the sound output; the game plays on and tries it again at its next sound\n");
}

bool Lost() { return output.device && SDL_GetAudioDeviceStatus(output.device) == SDL_AUDIO_STOPPED; }

// PulseAudio's driver waits for news of the server without waking; the
// others are let go while nothing plays.
bool DriverSleeps() {
    const char* name = SDL_GetCurrentAudioDriver();
    return name && std::strcmp(name, "pulseaudio") == 0;
}

// Closes every device the driver still has.
void LetDriverGo() {
    if (!output.driver) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.driver = false;
    output.device = 0;
}

void Close() {
    SDL_CloseAudioDevice(output.device);
    output.device = 0;
    if (!DriverSleeps()) LetDriverGo();
}

void TryOpen(Clock::time_point now) {
    if (output.failed && now - output.tried < kRetry) return;
    output.tried = now;
    if (!output.driver) {
        host::quiet::QuietAlsa();
        output.driver = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;  // the first driver that starts, in SDL's order
    }
    if (output.driver) {
        SDL_AudioSpec want{};
        want.freq = host::kSoundRate;
        want.format = AUDIO_S16SYS;
        want.channels = host::kSoundChannels;
        want.samples = 1024;
        SDL_AudioSpec have{};
        output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    }
    output.failed = output.device == 0;
    if (output.device) SDL_PauseAudioDevice(output.device, 0);
}

void Play(const std::shared_ptr<const host::Sound>& sound) {
    const Clock::time_point now = Clock::now();
    output.idleAt = now + kIdle;
    if (!sound) {
        if (output.device) SDL_ClearQueuedAudio(output.device);
        return;
    }
    if (Lost()) {
        SayLost();
        LetDriverGo();  // what it knew of the server has gone with it
        output.failed = false;
    }
    if (!output.device) TryOpen(now);
    if (!output.device) {
        LetDriverGo();  // chosen afresh at the next try
        return;
    }
    SDL_ClearQueuedAudio(output.device);
    if (!sound->samples.empty())
        SDL_QueueAudio(output.device, sound->samples.data(),
                       static_cast<Uint32>(sound->samples.size() * sizeof(int16_t)));
    output.idleAt +=
        std::chrono::milliseconds(sound->samples.size() * 1000 / (host::kSoundChannels * host::kSoundRate));
}

// The idle time is up: the device closes once it has played all it was given.
void Idle() {
    if (!output.device) return;
    if (Lost()) {
        SayLost();
        LetDriverGo();
        return;
    }
    if (SDL_GetQueuedAudioSize(output.device) > 0) {
        output.idleAt = Clock::now() + kIdle;
        return;
    }
    Close();
}

void SoundThread() {
    pthread_setname_np(pthread_self(), "VorlaniSound");
    Mailbox& box = Box();
    std::unique_lock<std::mutex> held(box.lock);
    for (;;) {
        auto news = [&box] { return box.asked || box.ending; };
        bool timedOut = false;
        if (output.device)
            timedOut = !box.changed.wait_until(held, output.idleAt, news);
        else
            box.changed.wait(held, news);
        if (box.ending) break;
        std::shared_ptr<const host::Sound> sound = std::move(box.sound);
        const bool asked = box.asked;
        box.asked = false;
        held.unlock();
        if (asked)
            Play(sound);
        else if (timedOut)
            Idle();
        held.lock();
    }
    box.ended = true;
    box.changed.notify_all();
}

}  // namespace

namespace host {

void PlaySound(std::shared_ptr<const Sound> sound) {
    Mailbox& box = Box();
    std::lock_guard<std::mutex> held(box.lock);
    if (box.ending) return;
    if (!box.started) {
        if (!sound) return;  // nothing plays yet: nothing to stop
        try {
            std::thread(SoundThread).detach();
        } catch (const std::system_error&) {
            box.ending = true;  // no thread to play on: the game goes on in silence
            return;
        }
        box.started = true;
    }
    box.sound = std::move(sound);  // a later sound replaces one not yet played, as it would stop it
    box.asked = true;
    box.changed.notify_all();
}

namespace sdl {

bool EndSound() {
    Mailbox& box = Box();
    std::unique_lock<std::mutex> held(box.lock);
    box.ending = true;
    if (!box.started) return true;
    box.changed.notify_all();
    return box.changed.wait_for(held, kEndWait, [&box] { return box.ended; });
}

}  // namespace sdl

}  // namespace host
