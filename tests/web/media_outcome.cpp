// What LoadImageA and PlaySoundA make of each file, written down so that two
// builds can be compared byte for byte (decode_test.py): this one is built
// for node twice, on the tests' host with the desktop's decoders and with the
// page's.
//
//   vorlani_media_outcome_desktop|_page OUT FILE...
//
// For the n-th FILE (a .bmp or a .wav) it writes OUT/n: the picture as a
// binary PPM of the bitmap's pixels, or "refused"; the sound as "sound",
// its count of 16-bit samples and the samples, or "silent". LoadImageA says
// on standard error why it refuses a picture.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "headless.h"
#include "platform.h"

namespace {

std::string Picture(const char* path) {
    auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) return "refused\n";
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    std::string out = "P6\n" + std::to_string(info.bmWidth) + " " + std::to_string(info.bmHeight) + "\n255\n";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ before = SelectObject(dc, bitmap);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            out += {static_cast<char>(GetRValue(c)), static_cast<char>(GetGValue(c)), static_cast<char>(GetBValue(c))};
        }
    SelectObject(dc, before);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return out;
}

std::string Sound(const char* path) {
    PlaySoundA(path, nullptr, SND_FILENAME | SND_ASYNC);
    const std::vector<int16_t> samples = headless::LastSoundPlayed();
    if (samples.empty()) return "silent\n";
    std::string out = "sound " + std::to_string(samples.size()) + "\n";
    for (int16_t s : samples) out += {static_cast<char>(s & 0xFF), static_cast<char>(s >> 8 & 0xFF)};
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorlani_media_outcome OUT FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string file = argv[i];
        const std::string got =
            file.size() > 4 && file.compare(file.size() - 4, 4, ".bmp") == 0 ? Picture(argv[i]) : Sound(argv[i]);
        const std::string out = std::string(argv[1]) + "/" + std::to_string(i - 2);
        std::FILE* f = std::fopen(out.c_str(), "wb");
        if (!f || std::fwrite(got.data(), 1, got.size(), f) != got.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "vorlani_media_outcome: can't write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
