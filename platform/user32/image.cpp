// LoadImageA for what the game loads: a bitmap file, decoded (decoders.h) and
// turned into a display-compatible bitmap of the GDI handle table.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "decoders/decoders.h"
#include "gdi32/gdi32.h"

namespace {

using platform::Read32;

constexpr uint64_t kMaxPictureBytes = 64ull << 20;

const char* const kNotAPicture = "not a BMP picture the game can read";

std::string Unreadable(int error) { return std::string("the file can't be read (") + std::strerror(error) + ")"; }

// Looks at the file's headers before anything is decoded: why it is no
// bitmap file whose picture fits the limit, or nothing when it may be one.
std::string HeaderProblem(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return errno == ENOENT ? "no such file" : Unreadable(errno);
    unsigned char header[26];
    size_t got = std::fread(header, 1, sizeof header, file);
    int readError = std::ferror(file) ? errno : 0;
    long fileSize = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::fclose(file);
    if (readError) return Unreadable(readError);
    if (got < 22 || header[0] != 'B' || header[1] != 'M') return kNotAPicture;
    uint32_t infoSize = Read32(header + 14);
    // The info header must lie inside the file.
    if (fileSize < 0 || 14u + static_cast<uint64_t>(infoSize) > static_cast<uint64_t>(fileSize)) return kNotAPicture;
    int64_t width, height;
    if (infoSize == 12) {  // the old OS/2 header: 16-bit sizes
        width = header[18] | header[19] << 8;
        height = header[20] | header[21] << 8;
    } else {
        if (infoSize < 16 || got < 26) return kNotAPicture;
        width = static_cast<int32_t>(Read32(header + 18));
        height = static_cast<int32_t>(Read32(header + 22));
    }
    if (height < 0) height = -height;  // top-down rows
    if (width <= 0 || height <= 0) return kNotAPicture;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > kMaxPictureBytes) return kNotAPicture;
    return {};
}

// A picture file the platform can't load. A program that ends for want of it
// has no way to tell the player why, so the platform says it on one line of
// standard error, as for a window it can't make. A path of the program's
// own, like "media/number.bmp", is looked for from the working folder, which
// the player may not know: the line names it.
HBITMAP CannotLoad(const char* path, const std::string& why) {
    std::string from;
    char folder[4096];
    if (path[0] != '/' && getcwd(folder, sizeof folder)) from = std::string(" from ") + folder;
    std::fprintf(stderr, "vorlani: cannot load the picture \"%s\"%s: %s\n", path, from.c_str(), why.c_str());
    return nullptr;
}

HBITMAP LoadBitmapFile(const char* path) {
    host::Pixels pixels;
    std::string why = HeaderProblem(path);
    if (!why.empty()) return CannotLoad(path, why);
    if (!platform::DecodeBitmap(path, kMaxPictureBytes, &pixels)) return CannotLoad(path, kNotAPicture);
    return platform::CreateBitmapFromPixels(std::move(pixels));
}

}  // namespace

HANDLE LoadImageA(HINSTANCE /*instance*/, LPCSTR name, UINT type, int width, int height, UINT flags) {
    // Only a bitmap file at its own size; resources and other kinds are not ours.
    if (!name || type != IMAGE_BITMAP || flags != LR_LOADFROMFILE || width != 0 || height != 0) return nullptr;
    return LoadBitmapFile(name);
}
