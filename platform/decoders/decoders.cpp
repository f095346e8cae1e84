// The picture and sound decoders (decoders.h), over SDL2's. Whatever can be
// checked of a file without decoding it the callers check first; here SDL's
// results are only kept inside the bounds they are given.
#include "decoders/decoders.h"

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

// A pixel of a surface as SDL keeps it: a value of 1, 2 or 4 bytes in the
// machine's order, or 3 bytes that SDL_GetRGB reads the same way.
Uint32 PixelAt(const unsigned char* p, int depth) {
    switch (depth) {
        case 1: return p[0];
        case 2: {
            Uint16 v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case 3:
            return SDL_BYTEORDER == SDL_LIL_ENDIAN ? Uint32{p[0]} | Uint32{p[1]} << 8 | Uint32{p[2]} << 16
                                                   : Uint32{p[0]} << 16 | Uint32{p[1]} << 8 | Uint32{p[2]};
        default: {
            Uint32 v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }
}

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

// Each pixel is read with SDL_GetRGB, as SDL's own converters read one: a
// palette entry, or each channel's bits widened to eight. (Converting the
// surface with SDL would bring in all of its blitters, most of the browser
// edition's code, to use one.)
bool DecodeBitmap(const char* path, uint64_t maxBytes, Pixels* out) {
    SDL_Surface* surface = SDL_LoadBMP(path);
    if (!surface) return false;
    bool ok = false;
    const SDL_PixelFormat* format = surface->format;
    const int depth = format->BytesPerPixel;
    const uint64_t bytes = static_cast<uint64_t>(surface->w) * static_cast<uint64_t>(surface->h) * 4;
    // A surface SDL_LoadBMP makes is never run-length encoded, so its pixels
    // can be read as they are, without locking it (which would bring in the
    // encoder too).
    if (surface->w > 0 && surface->h > 0 && bytes <= maxBytes && depth >= 1 && depth <= 4 && !SDL_MUSTLOCK(surface)) {
        out->width = surface->w;
        out->height = surface->h;
        out->data.resize(static_cast<size_t>(surface->w) * surface->h);
        const auto* rows = static_cast<const unsigned char*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            const unsigned char* from = rows + static_cast<size_t>(y) * surface->pitch;
            uint32_t* to = out->data.data() + static_cast<size_t>(y) * surface->w;
            for (int x = 0; x < surface->w; ++x, from += depth) {
                Uint8 r, g, b;
                SDL_GetRGB(PixelAt(from, depth), format, &r, &g, &b);
                to[x] = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
            }
        }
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
