// One of the site's media files decoded as the desktop decodes it, for the
// page: the picture through LoadImageA, a sound through PlaySoundA, on the
// tests' host with the desktop's own decoders (platform/decoders/decoders.cpp),
// and what they gave written in the one plain form the page's decoders read
// (platform/decoders/plain.cpp says what it is).
//
//   vorlani_decode_media IN.bmp OUT.bmp
//   vorlani_decode_media IN.wav OUT.wav
//
// A picture LoadImageA refuses comes out as an empty file, which LoadImageA
// on the page refuses with the same line. A sound PlaySoundA plays nothing of
// comes out as a wave the page's PlaySoundA plays nothing of either, and
// which can still go as FLAC (flac takes no wave without samples): one frame
// of silence, mono. A missing IN leaves no OUT. Built for node, on the
// machine's file system (web/CMakeLists.txt).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "headless.h"
#include "platform.h"

namespace {

// What PlaySoundA reads of a file at most (winmm/sound.cpp): a longer wave
// would play on the desktop and not on the page.
constexpr size_t kMaxWaveFile = 16u << 20;

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The picture's pixels as a BMP file: its 54-byte header, then each pixel
// 0x00RRGGBB, top row first. Empty if LoadImageA refuses it.
std::vector<uint8_t> Picture(const char* path) {
    std::vector<uint8_t> out;
    auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) return out;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    const uint32_t width = static_cast<uint32_t>(info.bmWidth), height = static_cast<uint32_t>(info.bmHeight);
    const uint32_t bytes = width * height * 4;
    out.insert(out.end(), {'B', 'M'});
    Put(out, 54 + bytes, 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, width, 4);
    Put(out, 0u - height, 4);  // rows top to bottom
    Put(out, 1, 2);
    Put(out, 32, 2);
    Put(out, 0, 4);  // BI_RGB
    Put(out, bytes, 4);
    out.insert(out.end(), 16, 0);  // no resolution, all colours used
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ before = SelectObject(dc, bitmap);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            Put(out, uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c), 4);
        }
    SelectObject(dc, before);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return out;
}

// The sound's samples as a wave file: its 44-byte header, then the samples,
// 16-bit stereo at 44100 Hz; a frame of mono silence if PlaySoundA plays
// nothing of it.
std::vector<uint8_t> Sound(const char* path) {
    PlaySoundA(path, nullptr, SND_FILENAME | SND_ASYNC);
    std::vector<int16_t> samples = headless::LastSoundPlayed();
    const uint16_t channels = samples.empty() ? 1 : 2;
    if (samples.empty()) samples = {0};
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    Put(out, 36 + bytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, channels, 2);
    Put(out, 44100, 4);
    Put(out, 44100 * channels * 2, 4);
    Put(out, channels * 2, 2);
    Put(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, bytes, 4);
    for (int16_t s : samples) Put(out, static_cast<uint16_t>(s), 2);
    return out;
}

bool EndsWith(const std::string& s, const char* end) {
    return s.size() >= std::strlen(end) && s.compare(s.size() - std::strlen(end), std::string::npos, end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string in = argc == 3 ? argv[1] : "";
    if (!EndsWith(in, ".bmp") && !EndsWith(in, ".wav")) {
        std::fprintf(stderr, "usage: vorlani_decode_media IN.bmp|IN.wav OUT\n");
        return 2;
    }
    const char* out = argv[2];
    struct stat info;
    if (stat(in.c_str(), &info) != 0) {
        std::remove(out);
        return 0;
    }
    const std::vector<uint8_t> file = EndsWith(in, ".bmp") ? Picture(in.c_str()) : Sound(in.c_str());
    if (file.size() > kMaxWaveFile && EndsWith(in, ".wav")) {
        std::fprintf(stderr, "vorlani_decode_media: %s decodes to %zu bytes, more than the page's PlaySoundA reads\n",
                     in.c_str(), file.size());
        return 1;
    }
    std::FILE* f = std::fopen(out, "wb");
    bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "vorlani_decode_media: can't write %s\n", out);
        return 1;
    }
    return 0;
}
