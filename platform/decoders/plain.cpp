// The page's decoders (decoders.h). The site's build has decoded its media
// already, with the desktop's own decoders (web/decode_media.cpp), and left
// each as a plain file of exactly what they gave; here only that form is
// read, and any other file is refused, as the desktop refuses one it can't
// decode:
//
//   a picture: a BMP file, its 54-byte header (a 40-byte info header, 32 bits
//     a pixel, BI_RGB, rows top to bottom, no other field set) and then the
//     pixels, each 0x00RRGGBB little-endian;
//   a sound: a wave file, its 44-byte header (16-bit PCM, stereo, 44100 Hz)
//     and then at least one frame of samples.
//
// WebAssembly is little-endian: the pixels and samples are read as they lie.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "decoders/decoders.h"

namespace {

using host::kSoundChannels;
using host::kSoundRate;

size_t* watched = nullptr;
void Note(size_t bytes) {
    if (watched) *watched = std::max(*watched, bytes);
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

template <size_t N>
void Put(std::array<uint8_t, N>& header, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header of a picture of `width` by `height` pixels.
std::array<uint8_t, 54> PictureHeader(uint32_t width, uint32_t height) {
    std::array<uint8_t, 54> h{'B', 'M'};
    const uint32_t bytes = width * height * 4;
    Put(h, 2, 54 + bytes, 4);
    Put(h, 10, 54, 4);
    Put(h, 14, 40, 4);
    Put(h, 18, width, 4);
    Put(h, 22, 0u - height, 4);  // a negative height: top row first
    Put(h, 26, 1, 2);
    Put(h, 28, 32, 2);
    Put(h, 34, bytes, 4);
    return h;
}

// The header of a wave of `bytes` bytes of samples.
std::array<uint8_t, 44> SoundHeader(uint32_t bytes) {
    std::array<uint8_t, 44> h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    Put(h, 4, 36 + bytes, 4);
    Put(h, 16, 16, 4);
    Put(h, 20, 1, 2);
    Put(h, 22, kSoundChannels, 2);
    Put(h, 24, kSoundRate, 4);
    Put(h, 28, kSoundRate * kSoundChannels * 2, 4);
    Put(h, 32, kSoundChannels * 2, 2);
    Put(h, 34, 16, 2);
    std::memcpy(h.data() + 36, "data", 4);
    Put(h, 40, bytes, 4);
    return h;
}

}  // namespace

namespace platform {

void WatchDecoderAllocations(size_t* largest) {
    watched = largest;
    if (largest) *largest = 0;
}

bool DecodeBitmap(const char* path, uint64_t maxBytes, host::Pixels* out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::array<uint8_t, 54> header;
    bool ok = std::fread(header.data(), 1, header.size(), file) == header.size();
    const uint32_t width = Get32(&header[18]), height = 0u - Get32(&header[22]);
    const uint64_t bytes = uint64_t{width} * height * 4;
    ok = ok && width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX && bytes <= maxBytes &&
         bytes <= UINT32_MAX - 54 && header == PictureHeader(width, height);
    std::vector<uint32_t> pixels;
    if (ok) {
        Note(static_cast<size_t>(bytes));
        pixels.resize(static_cast<size_t>(width) * height);
        ok = std::fread(pixels.data(), 4, pixels.size(), file) == pixels.size() && std::fgetc(file) == EOF &&
             std::none_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p >> 24; });
    }
    std::fclose(file);
    if (!ok) return false;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->data = std::move(pixels);
    return true;
}

std::shared_ptr<const host::Sound> DecodeSound(const std::vector<uint8_t>& file, uint64_t maxWaveBytes,
                                               uint64_t maxSoundBytes) {
    if (file.size() < 44) return nullptr;
    const uint32_t bytes = Get32(&file[40]);
    if (bytes == 0 || bytes != file.size() - 44 || bytes % (kSoundChannels * 2) || bytes > maxWaveBytes ||
        bytes > maxSoundBytes || !std::equal(file.begin(), file.begin() + 44, SoundHeader(bytes).begin()))
        return nullptr;
    Note(bytes);
    auto sound = std::make_shared<host::Sound>();
    sound->samples.resize(bytes / 2);
    std::memcpy(sound->samples.data(), file.data() + 44, bytes);
    return sound;
}

}  // namespace platform
