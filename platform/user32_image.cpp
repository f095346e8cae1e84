// LoadImageA for what the game loads: a bitmap file, decoded (decode.h) and
// turned into a display-compatible bitmap of the GDI handle table.
#include <cstdio>
#include <cstring>
#include <utility>

#include "decode.h"
#include "gdi32.h"

namespace {

using platform::Read32;

constexpr uint64_t kMaxPictureBytes = 64ull << 20;

// Looks at the file's headers before anything is decoded: false unless it is a
// bitmap file whose picture fits the limit.
bool HeaderAcceptable(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char header[26];
    size_t got = std::fread(header, 1, sizeof header, file);
    long fileSize = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::fclose(file);
    if (got < 22 || header[0] != 'B' || header[1] != 'M') return false;
    uint32_t infoSize = Read32(header + 14);
    // The info header must lie inside the file.
    if (fileSize < 0 || 14u + static_cast<uint64_t>(infoSize) > static_cast<uint64_t>(fileSize)) return false;
    int64_t width, height;
    if (infoSize == 12) {  // the old OS/2 header: 16-bit sizes
        width = header[18] | header[19] << 8;
        height = header[20] | header[21] << 8;
    } else {
        if (infoSize < 16 || got < 26) return false;
        width = static_cast<int32_t>(Read32(header + 18));
        height = static_cast<int32_t>(Read32(header + 22));
    }
    if (height < 0) height = -height;  // top-down rows
    if (width <= 0 || height <= 0) return false;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <= kMaxPictureBytes;
}

HBITMAP LoadBitmapFile(const char* path) {
    host::Pixels pixels;
    if (!HeaderAcceptable(path) || !platform::DecodeBitmap(path, kMaxPictureBytes, &pixels)) return nullptr;
    return platform::CreateBitmapFromPixels(std::move(pixels));
}

}  // namespace

HANDLE LoadImageA(HINSTANCE /*instance*/, LPCSTR name, UINT type, int width, int height, UINT flags) {
    // Only a bitmap file at its own size; resources and other kinds are not ours.
    if (!name || type != IMAGE_BITMAP || flags != LR_LOADFROMFILE || width != 0 || height != 0) return nullptr;
    return LoadBitmapFile(name);
}
