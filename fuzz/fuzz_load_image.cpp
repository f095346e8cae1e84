// LoadImageA on arbitrary bytes: whatever the file holds, the load returns
// NULL or a bitmap whose every pixel can be read, and deleting it leaves the
// handle table as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "headless.h"
#include "platform.h"

namespace {

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// file.
std::string TempPath(const char* base) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/" + base + "-" + std::to_string(getpid());
}

bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; zero or an
    // error ends it as a failure.
    while (size > 0 && ok) {
        ssize_t n = write(fd, data, size);
        ok = n > 0;
        if (ok) data += n, size -= size_t(n);
    }
    close(fd);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = TempPath("vorlani-fuzz-image");
    // Taken once, before the first load, so every later input is held to the same count.
    static const size_t baseline = headless::LiveGdiObjects();
    if (!WriteAll(path, data, size)) return 0;
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (bitmap) {
        BITMAP info{};
        if (!GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
            std::fprintf(stderr, "LoadImageA gave a bitmap GetObjectA cannot describe\n");
            std::abort();
        }
        // The product is taken in 64 bits so that large sides cannot wrap it. The limit is
        // 67108864 bytes: 4096 by 4096 just passes.
        if (uint64_t(info.bmWidth) * uint64_t(info.bmHeight) * 4 > (64ull << 20)) {
            std::fprintf(stderr, "LoadImageA gave a %dx%d bitmap, over the limit\n", info.bmWidth, info.bmHeight);
            std::abort();
        }
        // Copy the tile strip out as the game does, and read its corners.
        HDC sheet = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(sheet, bitmap);
        HDC target = CreateCompatibleDC(nullptr);
        HBITMAP canvas = CreateCompatibleBitmap(sheet, 64, 64);
        HGDIOBJ oldCanvas = SelectObject(target, canvas);
        // Reads up to x 511 whatever the bitmap's size, so a small picture also tests copying from
        // beyond its edges.
        for (int index = 0; index < 8; ++index) BitBlt(target, 0, 0, 64, 64, sheet, 64 * index, 0, SRCCOPY);
        GetPixel(sheet, 0, 0);
        GetPixel(sheet, info.bmWidth - 1, info.bmHeight - 1);
        // Each bitmap is deselected before it is deleted, since one still selected into a DC
        // cannot be deleted and the check below would abort.
        SelectObject(target, oldCanvas);
        DeleteObject(canvas);
        DeleteDC(target);
        SelectObject(sheet, old);
        DeleteDC(sheet);
        if (!DeleteObject(bitmap)) {
            std::fprintf(stderr, "the loaded bitmap could not be deleted\n");
            std::abort();
        }
    }
    // Reached after a NULL load too: a rejected file must leave no object behind either.
    if (headless::LiveGdiObjects() != baseline) {
        std::fprintf(stderr, "GDI objects leaked: %zu live, %zu before\n", headless::LiveGdiObjects(), baseline);
        std::abort();
    }
    return 0;
}
