// LoadImageA for what the game loads: a bitmap file, read with SDL2's BMP
// reader and turned into a display-compatible bitmap of the GDI handle table.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "gdi32.h"

namespace {

constexpr uint64_t kMaxPictureBytes = 64ull << 20;

inline uint32_t Read32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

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
    if (!HeaderAcceptable(path)) return nullptr;
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (!loaded) return nullptr;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return nullptr;
    HBITMAP bitmap = nullptr;
    const uint64_t bytes = static_cast<uint64_t>(surface->w) * static_cast<uint64_t>(surface->h) * 4;
    if (surface->w > 0 && surface->h > 0 && bytes <= kMaxPictureBytes && SDL_LockSurface(surface) == 0) {
        host::Pixels pixels;
        pixels.width = surface->w;
        pixels.height = surface->h;
        pixels.data.resize(static_cast<size_t>(surface->w) * surface->h);
        const auto* rows = static_cast<const unsigned char*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * surface->pitch);
            uint32_t* out = pixels.data.data() + static_cast<size_t>(y) * surface->w;
            for (int x = 0; x < surface->w; ++x) out[x] = row[x] & 0x00FFFFFF;
        }
        SDL_UnlockSurface(surface);
        bitmap = platform::CreateBitmapFromPixels(pixels);
    }
    SDL_FreeSurface(surface);
    return bitmap;
}

}  // namespace

HANDLE LoadImageA(HINSTANCE /*instance*/, LPCSTR name, UINT type, int width, int height, UINT flags) {
    // Only a bitmap file at its own size; resources and other kinds are not ours.
    if (!name || type != IMAGE_BITMAP || flags != LR_LOADFROMFILE || width != 0 || height != 0) return nullptr;
    return LoadBitmapFile(name);
}
