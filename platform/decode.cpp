// The picture and sound decoders (decode.h), over SDL2's. Whatever can be
// checked of a file without decoding it the callers check first; here SDL's
// results are only kept inside the bounds they are given.
#include "decode.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The allocation watch: SDL's own allocator, and the caller's record.
struct AllocationWatch {
    size_t* largest = nullptr;
    SDL_malloc_func malloc;
    SDL_calloc_func calloc;
    SDL_realloc_func realloc;
    SDL_free_func free;
};
AllocationWatch allocations;

void Note(size_t bytes) { *allocations.largest = std::max(*allocations.largest, bytes); }
void* WatchedMalloc(size_t n) {
    Note(n);
    return allocations.malloc(n);
}
void* WatchedCalloc(size_t n, size_t size) {
    Note(size && n > SIZE_MAX / size ? SIZE_MAX : n * size);
    return allocations.calloc(n, size);
}
void* WatchedRealloc(void* p, size_t n) {
    Note(n);
    return allocations.realloc(p, n);
}
void WatchedFree(void* p) { allocations.free(p); }

}  // namespace

namespace platform {

using host::kSoundChannels;
using host::kSoundRate;
using host::Pixels;
using host::Sound;

void WatchDecoderAllocations(size_t* largest) {
    if (allocations.largest)
        SDL_SetMemoryFunctions(allocations.malloc, allocations.calloc, allocations.realloc, allocations.free);
    allocations.largest = largest;
    if (!largest) return;
    *largest = 0;
    SDL_GetMemoryFunctions(&allocations.malloc, &allocations.calloc, &allocations.realloc, &allocations.free);
    SDL_SetMemoryFunctions(WatchedMalloc, WatchedCalloc, WatchedRealloc, WatchedFree);
}

bool DecodeBitmap(const char* path, uint64_t maxBytes, Pixels* out) {
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (!loaded) return false;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return false;
    bool ok = false;
    const uint64_t bytes = static_cast<uint64_t>(surface->w) * static_cast<uint64_t>(surface->h) * 4;
    if (surface->w > 0 && surface->h > 0 && bytes <= maxBytes && SDL_LockSurface(surface) == 0) {
        out->width = surface->w;
        out->height = surface->h;
        out->data.resize(static_cast<size_t>(surface->w) * surface->h);
        const auto* rows = static_cast<const unsigned char*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * surface->pitch);
            uint32_t* to = out->data.data() + static_cast<size_t>(y) * surface->w;
            for (int x = 0; x < surface->w; ++x) to[x] = row[x] & 0x00FFFFFF;
        }
        SDL_UnlockSurface(surface);
        ok = true;
    }
    SDL_FreeSurface(surface);
    return ok;
}

std::shared_ptr<const Sound> DecodeSound(const std::vector<uint8_t>& file, uint64_t maxWaveBytes,
                                         uint64_t maxSoundBytes) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, &spec, &data, &length))
        return nullptr;
    std::shared_ptr<const Sound> result;
    SDL_AudioCVT cvt;
    int frame = static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (length <= maxWaveBytes && frame > 0 &&
        SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kSoundChannels, kSoundRate) >= 0) {
        // SDL converts in place, in a buffer len_mult times the input.
        uint32_t whole = length - length % static_cast<uint32_t>(frame);
        uint64_t work = static_cast<uint64_t>(whole) * static_cast<uint64_t>(cvt.len_mult > 0 ? cvt.len_mult : 1);
        uint64_t converted = static_cast<uint64_t>(static_cast<double>(whole) * (cvt.needed ? cvt.len_ratio : 1.0));
        if (work <= maxSoundBytes * 2 && converted <= maxSoundBytes) {
            std::vector<Uint8> buffer(static_cast<size_t>(work) + 16);
            if (whole > 0) std::memcpy(buffer.data(), data, whole);
            int bytes = static_cast<int>(whole);
            bool ok = true;
            if (cvt.needed) {
                cvt.buf = buffer.data();
                cvt.len = static_cast<int>(whole);
                ok = SDL_ConvertAudio(&cvt) == 0;
                bytes = cvt.len_cvt;
            }
            if (ok && bytes >= 0 && static_cast<size_t>(bytes) <= buffer.size()) {
                size_t count = static_cast<size_t>(bytes) / sizeof(int16_t);
                count -= count % kSoundChannels;
                if (count > 0) {  // a data chunk with nothing in it plays nothing
                    auto sound = std::make_shared<Sound>();
                    sound->samples.resize(count);
                    std::memcpy(sound->samples.data(), buffer.data(), count * sizeof(int16_t));
                    result = std::move(sound);
                }
            }
        }
    }
    SDL_FreeWAV(data);
    return result;
}

}  // namespace platform
