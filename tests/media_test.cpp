// Bad media: every broken, hostile or unusual picture and sound file the
// program could find in media/, each with a clean outcome. A valid picture is
// decoded exactly and drawn; anything else gives NULL and the game closes
// before its first frame. A sound that cannot be played plays nothing and the
// game goes on. No case may allocate far beyond what the file could decode to.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "media/media_files.h"

namespace {

using namespace game_test;
using namespace media_files;
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 12345;  // deals 4 3 1 / 5 6 9 / 8 7 2
constexpr size_t kPictureLimit = 64u << 20;

// The folder is taken at the first call and kept in a static, so the good files are still found
// after InFolder has changed the working directory. That first call must therefore come while the
// program still stands in the repository root. The tests below see to it by reading a good file
// before they enter a temporary folder.
std::string RepoRoot() {
    static const std::string root = fs::current_path().string();
    return root;
}

// A file that cannot be opened gives an empty string, not an error, because nothing is streamed
// from the failed buffer.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement, before
// a caller hands the path to the loader.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A folder of its own under /tmp, removed again at the end of the scope.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/vorlani-media-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload taking an error_code does not throw on a file system error, which matters
        // because an exception leaving a destructor ends the program.
        fs::remove_all(path, ignored);
    }
    // Holds the game's three files: the good ones unless given others. A file
    // given as nullopt is left out.
    void Media(std::optional<std::string> picture, std::optional<std::string> click, std::optional<std::string> won) {
        if (picture) WriteFile(path / "media/number.bmp", *picture);
        if (click) WriteFile(path / "media/clic.wav", *click);
        if (won) WriteFile(path / "media/won.wav", *won);
        // With all three files left out, no WriteFile has made the folder yet. Creating it here
        // means a case differs only in its files, and an existing folder is left alone.
        fs::create_directories(path / "media");
    }
};

// Runs `body` with the working directory set to `folder`.
template <typename F>
void InFolder(const fs::path& folder, F body) {
    // The game opens its files by relative paths, so the working directory decides which ones it
    // finds. An ASSERT that fails inside a lambda body returns from that lambda only, so the old
    // directory is still restored, and that happens before the caller's TempFolder is deleted.
    fs::path back = fs::current_path();
    fs::current_path(folder);
    body();
    fs::current_path(back);
}

std::string GoodPicture() { return ReadFile(RepoRoot() + "/media/number.bmp"); }
std::string GoodClick() { return ReadFile(RepoRoot() + "/media/clic.wav"); }
std::string GoodWon() { return ReadFile(RepoRoot() + "/media/won.wav"); }

// The largest single request the decoders made of their allocator while a
// watch was on. The decoded surface and any sound conversion buffers come from it.
struct AllocationWatch {
    // One value shared by all watches, since the headless platform is given its address. Callers
    // copy it while the watch is still alive.
    static inline size_t largest = 0;
    AllocationWatch() { headless::WatchDecoderAllocations(&largest); }
    ~AllocationWatch() { headless::WatchDecoderAllocations(nullptr); }
};

// The pixels of a bitmap as GetPixel reads them through a memory DC.
host::Pixels BitmapPixels(HBITMAP bitmap) {
    host::Pixels pixels;
    BITMAP info{};
    // A handle that is not a bitmap gives a picture of 0 by 0, which Mismatch then reports as a
    // wrong size.
    if (!GetObjectA(bitmap, sizeof info, &info)) return pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    pixels.width = info.bmWidth;
    pixels.height = info.bmHeight;
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            // A COLORREF keeps red in its low byte, while host::Pixels here holds 0xRRGGBB. RGB(1,
            // 2, 3) arrives as 0x030201 and is stored as 0x010203.
            pixels.data.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
        }
    // The bitmap is taken out of the DC before the DC goes, so the caller can select it elsewhere
    // or really delete it afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    return pixels;
}

host::Pixels Expected(const Bmp& layout) {
    host::Pixels pixels;
    pixels.width = layout.width;
    // A negative height means rows stored from the top down, not a different size: a height of -7
    // still shows seven rows.
    pixels.height = layout.height < 0 ? -layout.height : layout.height;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) pixels.data.push_back(ExpectedColour(layout, x, y));
    return pixels;
}

// The first pixel further than `tolerance` from the expected one per channel,
// or "" when every pixel matches.
std::string Mismatch(const host::Pixels& got, const host::Pixels& want, int tolerance) {
    // The sizes are compared first because the loop below uses one index for both pictures; with
    // equal sizes it stays inside both arrays.
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", wanted " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            uint32_t a = got.data[size_t(y) * want.width + x], b = want.data[size_t(y) * want.width + x];
            for (int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) {
                    char text[96];
                    std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, wanted %06X", x, y, a, b);
                    return text;
                }
        }
    return "";
}

// ---------------------------------------------------------------- the tile picture

enum class Outcome { Null, Drawn, Either };  // Either: NULL, or drawn exactly

// The picture is compared whenever a bitmap comes back, so an Either case that carries one may be
// refused but may not be drawn wrongly. An Either case without one only has to give a bitmap of
// positive size.
struct PictureCase {
    std::string name;
    std::optional<std::string> bytes;  // nullopt: no file at all
    Outcome outcome;
    std::optional<host::Pixels> picture;  // what a drawn picture must show
    // Largest difference allowed in each colour channel; 0 asks for exact colours.
    int tolerance = 0;
};

// The odd width of 13 makes the padding of rows matter. At 24 bits a row has 39 bytes and is
// stored in 40, at 16 bits it has 26 and is stored in 28, and at 1 bit it ends in the middle of a
// byte.
Bmp Layout(int bitCount, int width = 13, int height = 7) {
    Bmp b;
    b.bitCount = bitCount;
    b.width = width;
    b.height = height;
    return b;
}

// The reference comes from the same loader that is being tested, so it shows that variants agree
// with the plain file. If the load fails the result is empty and the comparison with it fails on
// size.
host::Pixels OriginalPixels() {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, (RepoRoot() + "/media/number.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    host::Pixels pixels;
    if (bitmap) pixels = BitmapPixels(bitmap);
    DeleteObject(bitmap);
    return pixels;
}

// media/number.bmp turned top-down: the same picture with its rows stored
// the other way round and a negative height.
std::string TopDown(const std::string& bottomUp) {
    // The fields sit at fixed offsets: 10 for the start of the rows, 18 for the width, 22 for the
    // height. The input must be a 24-bit picture with a positive height.
    uint32_t offset = Get32(bottomUp, 10);
    int32_t width = int32_t(Get32(bottomUp, 18)), height = int32_t(Get32(bottomUp, 22));
    // Rows are padded to four bytes. For 512 pixels, 12288 bits plus 31, divided by 32, gives 384
    // words or 1536 bytes; for 13 pixels the result is 40.
    size_t stride = (size_t(width) * 24 + 31) / 32 * 4;
    std::string out = bottomUp.substr(0, offset);
    // The last stored row is the top of the picture, so copying from the last to the first puts
    // the top row first.
    for (int row = height - 1; row >= 0; --row) out += bottomUp.substr(offset + stride * row, stride);
    Put32(out, 22, uint32_t(-height));
    return out;
}

// The bytes come in by value, so the caller's string is not changed and calls can be nested to set
// two fields, as the width and height cases do.
std::string WithField32(std::string bytes, size_t at, uint32_t value) {
    Put32(bytes, at, value);
    return bytes;
}

std::vector<PictureCase> PictureCases() {
    std::vector<PictureCase> cases;
    const std::string good = GoodPicture();
    const host::Pixels original = OriginalPixels();
    // Adds a case from raw bytes. Without a picture, only the outcome and the size of the bitmap
    // are checked.
    auto add = [&](std::string name, std::optional<std::string> bytes, Outcome outcome,
                   std::optional<host::Pixels> picture = std::nullopt, int tolerance = 0) {
        cases.push_back({std::move(name), std::move(bytes), outcome, std::move(picture), tolerance});
    };
    // Adds a case built from a layout, and works out the expected pixels from that same layout.
    auto made = [&](std::string name, const Bmp& layout, Outcome outcome, int tolerance = 0) {
        add(std::move(name), MakeBmp(layout), outcome, Expected(layout), tolerance);
    };

    add("the game's own picture", good, Outcome::Drawn, original);
    add("missing", std::nullopt, Outcome::Null);
    add("empty", std::string(), Outcome::Null);
    // Cut short at every byte of the headers, and at a few points in the rows.
    for (size_t cut = 1; cut <= 54; ++cut)
        add("cut to " + std::to_string(cut) + " bytes", good.substr(0, cut), Outcome::Null);
    // These cuts leave one byte of the first row, one byte less than the full row (1589 bytes),
    // exactly one row (1590), half the file, and all but the last byte. A reader that filled in
    // the absent rows would return a bitmap and fail here.
    for (size_t cut : {size_t(55), size_t(54 + 1536 - 1), size_t(54 + 1536), good.size() / 2, good.size() - 1})
        add("cut to " + std::to_string(cut) + " bytes", good.substr(0, cut), Outcome::Null);

    // The third signature is two zero bytes, so the string is built with an explicit length of 2;
    // the usual constructor would stop at the first zero and shorten the file.
    for (const char* signature : {"BN", "MB", "\0\0", "BA", "CI"})
        add(std::string("signature ") + (signature[0] ? signature : "00"), std::string(signature, 2) + good.substr(2),
            Outcome::Null);

    // Sizes.
    add("width 0", WithField32(good, 18, 0), Outcome::Null);
    add("height 0", WithField32(good, 22, 0), Outcome::Null);
    add("width -512", WithField32(good, 18, uint32_t(-512)), Outcome::Null);
    // At 4 bytes a pixel this is 40,000,000,000 bytes, which does not fit in 32 bits. A size
    // computed in 32-bit arithmetic would wrap and could look acceptable.
    add("width 100000, height 100000", WithField32(WithField32(good, 18, 100000), 22, 100000), Outcome::Null);
    add("width 100000, height -100000", WithField32(WithField32(good, 18, 100000), 22, uint32_t(-100000)),
        Outcome::Null);
    add("width 2^31-1, height 1", WithField32(WithField32(good, 18, 0x7FFFFFFF), 22, 1), Outcome::Null);
    // -2^31 has no positive counterpart in 32 bits, so simply negating the height to get the
    // number of rows overflows.
    add("width 1, height -2^31", WithField32(WithField32(good, 18, 1), 22, 0x80000000u), Outcome::Null);
    // One row is enough to pass the limit: 20,000,000 pixels at 4 bytes are 80,000,000 bytes,
    // against 67,108,864.
    add("width 20000000, height 1", WithField32(WithField32(good, 18, 20000000), 22, 1), Outcome::Null);
    // 4097 * 4096 * 4 is 67,125,248 bytes, 16,384 more than the limit.
    add("width 4097, height 4096 (just past 64 MiB)", WithField32(WithField32(good, 18, 4097), 22, 4096),
        Outcome::Null);
    // 4096 * 4096 * 4 is exactly the limit, so the size alone does not rule it out. The refusal
    // has to come from the rows: about 50 million bytes are needed and the file has about 98,000.
    add("width 4096, height 4096, rows missing", WithField32(WithField32(good, 18, 4096), 22, 4096), Outcome::Null);
    // Twice the width needs 3072 bytes a row, so the 64 rows in the file are only half of what the
    // header asks for.
    add("width 1024 with 512 wide rows", WithField32(good, 18, 1024), Outcome::Null);
    add("top-down", TopDown(good), Outcome::Drawn, original);
    Bmp os2 = Layout(24);
    // The 12-byte header holds width and height as 16-bit numbers at offsets 18 and 20, which is
    // why the huge variant below is made with Put16.
    os2.infoSize = 12;
    made("OS/2 header, 24 bits", os2, Outcome::Drawn);
    Bmp os2Small = Layout(24, 2, 2);
    os2Small.infoSize = 12;
    std::string os2Huge = MakeBmp(os2Small);
    Put16(os2Huge, 18, 0xFFFF);
    Put16(os2Huge, 20, 0xFFFF);
    add("OS/2 header, 65535 by 65535", os2Huge, Outcome::Null);

    // Depths: each valid one decodes to exactly the picture it holds.
    for (int bits : {1, 4, 8, 24, 32}) {
        made(std::to_string(bits) + " bits", Layout(bits), Outcome::Drawn);
        Bmp topDown = Layout(bits, 13, -7);
        made(std::to_string(bits) + " bits, top-down", topDown, Outcome::Drawn);
    }
    // Five bits cannot hold an 8-bit channel exactly, and decoders widen them differently: 31
    // becomes 248 by shifting and 255 by repeating the high bits. The tolerance of 8 covers that
    // difference of 7.
    made("16 bits (5-5-5)", Layout(16), Outcome::Drawn, 8);
    made("16 bits, top-down", Layout(16, 13, -7), Outcome::Drawn, 8);
    Bmp fields16 = Layout(16);
    fields16.compression = kBiBitfields;
    made("16 bits, bit fields 5-6-5", fields16, Outcome::Drawn, 8);
    Bmp fields32 = Layout(32);
    fields32.compression = kBiBitfields;
    made("32 bits, bit fields", fields32, Outcome::Drawn);
    Bmp v4 = Layout(24);
    v4.infoSize = 108;
    made("24 bits, V4 header", v4, Outcome::Drawn);
    Bmp v5 = Layout(32);
    v5.infoSize = 124;
    v5.compression = kBiBitfields;
    made("32 bits, V5 header with masks", v5, Outcome::Drawn);
    made("8 bits, 512 by 64", Layout(8, 512, 64), Outcome::Drawn);
    made("1 by 1, 1 bit", Layout(1, 1, 1), Outcome::Drawn);
    for (int bits : {0, 2, 3, 7, 12, 64, 0xFFFF})
        add(std::to_string(bits) + " bits", MakeBmp(Layout(bits)), Outcome::Either);

    // Compressed rows: a reader may decode them or refuse them, but what it
    // decodes must be the picture.
    Bmp rle8 = Layout(8);
    rle8.compression = kBiRle8;
    rle8.rle = true;
    made("RLE8", rle8, Outcome::Either);
    Bmp rle4 = Layout(4);
    rle4.compression = kBiRle4;
    rle4.rle = true;
    made("RLE4", rle4, Outcome::Either);
    {
        // Runs that overflow their row and the picture, a delta far outside it,
        // an absolute run longer than the file, and no end marker.
        std::string bad = MakeBmp(rle8);
        // Keeps everything up to the start of the rows, palette included, so that just the
        // compressed data is replaced.
        std::string header = bad.substr(0, Get32(bad, 10));
        // On a picture of 13 by 7, the first tail holds four runs of 255 pixels. The second jumps
        // 255 right and 255 down its row order, the third announces 255 literal bytes and has two,
        // the fourth lacks an end marker, and the last is eight row ends for seven rows. Explicit
        // lengths keep the zero bytes in the strings.
        for (const std::string& tail :
             {std::string("\xFF\x05\xFF\x05\xFF\x05\xFF\x05", 8), std::string("\x00\x02\xFF\xFF\x04\x01\x00\x01", 8),
              std::string("\x00\xFF\x01\x02", 4), std::string("\x04\x01", 2),
              std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16)}) {
            // The running count in the name tells the tails apart in a failure message.
            add("RLE8, hostile runs " + std::to_string(cases.size()), header + tail, Outcome::Either);
            std::string rle4Bad = header + tail;
            // The same bytes are relabelled as 4-bit RLE, where a data byte holds two palette
            // indices instead of one.
            Put16(rle4Bad, 28, 4);
            Put32(rle4Bad, 30, kBiRle4);
            add("RLE4, hostile runs " + std::to_string(cases.size()), rle4Bad, Outcome::Either);
        }
        std::string topDownRle = MakeBmp(rle8);
        Put32(topDownRle, 22, uint32_t(-7));
        add("RLE8, top-down", topDownRle, Outcome::Either);
    }
    add("compression 99", WithField32(good, 30, 99), Outcome::Either);
    add("compression JPEG", WithField32(good, 30, 4), Outcome::Either);

    // Palettes. A count past what the depth allows may be clamped (Wine
    // does), but it must never size an allocation.
    Bmp bigPalette = Layout(8);
    bigPalette.paletteEntries = 300;
    bigPalette.clrUsedField = 300;
    add("8 bits, 300 palette entries", MakeBmp(bigPalette), Outcome::Either);
    Bmp hugePalette = Layout(4);
    // At 4 bytes an entry the claimed palette would take about 8 GiB, so a reader that sized a
    // buffer from this field would break the allocation limit in the test.
    hugePalette.clrUsedField = 0x7FFFFFFF;
    made("4 bits, claims 2^31-1 palette entries", hugePalette, Outcome::Either);
    Bmp maxPalette = Layout(1);
    // Read as a signed number this field is -1, which passes a check that only looks for counts
    // that are too large.
    maxPalette.clrUsedField = int32_t(0xFFFFFFFF);
    made("1 bit, claims 2^32-1 palette entries", maxPalette, Outcome::Either);
    Bmp shortPalette = Layout(8);
    shortPalette.paletteEntries = 4;  // the pattern uses indices 0 to 3 only
    made("8 bits, 4 palette entries", shortPalette, Outcome::Drawn);
    {
        // Indices past a short palette.
        Bmp layout = Layout(8);
        layout.paletteEntries = 2;
        std::string bytes = MakeBmp(layout);
        // Every byte of the rows becomes index 200 while the palette holds entries 0 and 1. No
        // picture is given because the colour for such an index is left open.
        for (size_t i = Get32(bytes, 10); i < bytes.size(); ++i) bytes[i] = char(200);
        add("8 bits, indices past a 2-entry palette", bytes, Outcome::Either);
    }

    // Where the rows start.
    add("pixel offset past the end", WithField32(good, 10, uint32_t(good.size() + 1)), Outcome::Null);
    // Added in 32 bits, this offset and the 98,304 bytes of rows wrap round to 98,303, which would
    // seem to lie inside the file.
    add("pixel offset 2^32-1", WithField32(good, 10, 0xFFFFFFFF), Outcome::Null);
    add("pixel offset 0", WithField32(good, 10, 0), Outcome::Either);
    // The rows would start at the last byte of the file, leaving one byte for all of them.
    add("pixel offset 1 byte short of the rows", WithField32(good, 10, uint32_t(good.size() - 1)), Outcome::Null);

    // Header sizes. Wine refuses a header reaching past the end of the file.
    add("header size 0", WithField32(good, 14, 0), Outcome::Null);
    add("header size 2^32-1", WithField32(good, 14, 0xFFFFFFFF), Outcome::Null);
    // The info header starts at offset 14, so a header as long as the whole file ends 14 bytes
    // past its end.
    add("header size past the end", WithField32(good, 14, uint32_t(good.size())), Outcome::Null);
    add("file size field 0", WithField32(good, 2, 0), Outcome::Either);
    add("file size field 2^32-1", WithField32(good, 2, 0xFFFFFFFF), Outcome::Either);
    {
        std::string planes = good;
        Put16(planes, 26, 7);
        add("7 planes", planes, Outcome::Either);
    }
    add("a text file", std::string("this is not a picture\n"), Outcome::Null);
    add("a wave file", GoodClick(), Outcome::Null);
    return cases;
}

class BadMedia : public ::testing::Test {
  protected:
    // The headless platform keeps its state between tests, so it is reset on both sides: a test
    // neither inherits windows or sounds nor leaves any.
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
};

TEST_F(BadMedia, EveryPictureLoadsCleanlyOrNotAtAll) {
    // Counted before PictureCases runs, so an object left over from loading the reference picture
    // would be noticed too.
    size_t objectsBefore = headless::LiveGdiObjects();
    for (const PictureCase& c : PictureCases()) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::path file = folder.path / "number.bmp";
        if (c.bytes) WriteFile(file, *c.bytes);
        HBITMAP bitmap;
        size_t largest;
        {
            // The watch covers the load alone, and its result is copied before the scope ends it.
            AllocationWatch watch;
            bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
            largest = AllocationWatch::largest;
        }
        // The 64 KiB on top leaves room for small overheads around a surface that is exactly at
        // the limit.
        EXPECT_LE(largest, kPictureLimit + 65536) << "allocated for a picture beyond the limit";
        if (c.outcome == Outcome::Null) { EXPECT_EQ(bitmap, nullptr); }
        if (c.outcome == Outcome::Drawn) { EXPECT_NE(bitmap, nullptr); }
        if (bitmap) {
            BITMAP info{};
            EXPECT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
            EXPECT_GT(info.bmWidth, 0);
            EXPECT_GT(info.bmHeight, 0);
            if (c.picture) { EXPECT_EQ(Mismatch(BitmapPixels(bitmap), *c.picture, c.tolerance), ""); }
            // Deleting also shows that the handle is still valid after BitmapPixels has selected
            // it and let it go.
            EXPECT_TRUE(DeleteObject(bitmap));
        }
        EXPECT_EQ(headless::LiveGdiObjects(), objectsBefore) << "nothing left behind";
    }
}

// The whole game with a bad picture in its media folder: it closes before its
// first frame, cleanly; with an unusual but valid one it draws it.
TEST_F(BadMedia, TheGameClosesBeforeItsFirstFrameOnABadPicture) {
    const std::string good = GoodPicture();
    struct Case {
        std::string name;
        std::optional<std::string> picture;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"cut in the info header", good.substr(0, 30)},
        {"cut in the rows", good.substr(0, good.size() / 2)},
        {"wrong signature", "XX" + good.substr(2)},
        {"100000 by 100000", WithField32(WithField32(good, 18, 100000), 22, 100000)},
        {"pixel offset past the end", WithField32(good, 10, uint32_t(good.size() + 100))},
        {"a folder in its place", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Media(c.picture, GoodClick(), GoodWon());
        // This case leaves the picture out, so its name is free for a folder. Opening a folder can
        // succeed where reading it fails, which is a different path from an absent file.
        if (c.name == "a folder in its place") fs::create_directories(folder.path / "media/number.bmp");
        RunResult run;
        std::vector<headless::WindowInfo> windows;
        InFolder(folder.path, [&] {
            // The callback is there so that a game which does start its frames is asked to close
            // instead of running on; the frame count below then reports it.
            run = RunGame(kSeed, [](int) { headless::RequestClose(); });
            windows = headless::Windows();
        });
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.frames, 0);
        // The window already exists when the picture is refused, so one window must be listed, and
        // it must have been destroyed.
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_TRUE(windows[0].destroyed);
        EXPECT_EQ(headless::LiveGdiObjects(), 0u);
    }
}

TEST_F(BadMedia, UnusualValidPicturesAreDrawnAsTheyAre) {
    const std::string good = GoodPicture();
    host::Pixels original = OriginalPixels();
    ASSERT_EQ(original.width, 512);
    Bmp eightBit = Layout(8, 512, 64);
    struct Case {
        std::string name;
        std::string picture;
    } cases[] = {
        {"top-down", TopDown(good)},
        {"8 bits, 512 by 64", MakeBmp(eightBit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Media(c.picture, GoodClick(), GoodWon());
        RunResult run;
        std::vector<int> shown;
        std::vector<int32_t> board;
        InFolder(folder.path, [&] {
            // The reference tiles are read by relative path, so this object has to be made inside
            // InFolder to hold the replaced picture.
            TilePicture picture;  // read from this folder's file
            ASSERT_EQ(picture.pixels.width, 512);
            run = RunGame(kSeed, [&](int frame) {
                if (frame == 2) {
                    shown = ReadBoard(headless::Screen(), picture);
                    // The board is copied in the same frame as the screen is read, so both
                    // describe the same moment of the game.
                    board.assign(gameState.board, gameState.board + 9);
                    headless::RequestClose();
                }
            });
        });
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.frames, 2);
        ASSERT_EQ(shown.size(), 9u);
        if (c.name == "top-down") {
            // Its tiles are the original's, so each cell shows the value it holds.
            EXPECT_EQ(shown, std::vector<int>(board.begin(), board.end()));
        } else {
            // This picture is a generated pattern and not the numbered tiles, so the number found
            // is not compared with the board. It is enough that no cell reads as -1.
            for (int cell = 0; cell < 9; ++cell) EXPECT_NE(shown[cell], -1) << cell;
        }
    }
}

// ---------------------------------------------------------------- the sounds

struct SoundCase {
    std::string name;
    std::optional<std::string> bytes;
    Outcome outcome;  // Drawn here means: played
};

std::vector<SoundCase> SoundCases() {
    std::vector<SoundCase> cases;
    const std::string click = GoodClick();
    auto add = [&](std::string name, std::optional<std::string> bytes, Outcome outcome) {
        cases.push_back({std::move(name), std::move(bytes), outcome});
    };
    // The values of a Wav are, in order, format tag, channels, rate, bits per sample, number of
    // samples, size of the fmt chunk and size claimed by the data chunk. The last two are given
    // only where a case needs them.
    auto made = [&](std::string name, Wav w, Outcome outcome) { add(std::move(name), MakeWav(w), outcome); };
    add("the game's click", click, Outcome::Drawn);
    add("the game's win sound", GoodWon(), Outcome::Drawn);
    made("8 bits, mono, 8000 Hz", Wav{1, 1, 8000, 8, 800}, Outcome::Drawn);
    made("16 bits, stereo, 48000 Hz", Wav{1, 2, 48000, 16, 4800}, Outcome::Drawn);
    made("24 bits, mono, 44100 Hz", Wav{1, 1, 44100, 24, 4410}, Outcome::Either);
    made("32-bit float, mono", Wav{3, 1, 44100, 32, 4410}, Outcome::Either);
    made("six channels", Wav{1, 6, 44100, 16, 441}, Outcome::Either);
    made("a fmt chunk of 18 bytes", Wav{1, 1, 22050, 16, 500, 18}, Outcome::Drawn);
    made("no samples", Wav{1, 1, 22050, 16, 0}, Outcome::Either);

    add("missing", std::nullopt, Outcome::Null);
    add("empty", std::string(), Outcome::Null);
    // In the plain layout the RIFF header ends at byte 12, the fmt chunk's own header at 20, its
    // 16 bytes of content at 36, and the data chunk's header at 44. Each of these cuts therefore
    // ends before the first sample.
    for (size_t cut : {size_t(3), size_t(4), size_t(8), size_t(12), size_t(20), size_t(24), size_t(36), size_t(40)})
        add("cut to " + std::to_string(cut) + " bytes", click.substr(0, cut), Outcome::Null);
    add("cut in the samples", click.substr(0, click.size() / 2), Outcome::Either);
    add("cut one byte short", click.substr(0, click.size() - 1), Outcome::Either);
    add("not RIFF", "RIFX" + click.substr(4), Outcome::Null);
    add("RIFF but not WAVE", click.substr(0, 8) + "AVI " + click.substr(12), Outcome::Null);
    add("a bitmap file", GoodPicture().substr(0, 4096), Outcome::Null);
    add("text", std::string("RIFF is a container format\n"), Outcome::Null);
    made("MP3 (format 0x55)", Wav{0x55, 1, 44100, 0, 1000}, Outcome::Null);
    made("format 0x1234", Wav{0x1234, 1, 44100, 16, 1000}, Outcome::Null);
    made("format 0", Wav{0, 1, 44100, 16, 1000}, Outcome::Null);
    // Tag 0xFFFE says that the real format is in an extension after the first 16 bytes, and here
    // there is none.
    made("extensible with no extension", Wav{0xFFFE, 1, 44100, 16, 1000}, Outcome::Null);
    made("no channels", Wav{1, 0, 44100, 16, 1000}, Outcome::Null);
    // A frame of 65535 channels at 2 bytes is 131,070 bytes, more than the 16-bit block size field
    // of the format can hold.
    made("65535 channels", Wav{1, 65535, 44100, 16, 2}, Outcome::Null);
    made("rate 0", Wav{1, 1, 0, 16, 1000}, Outcome::Null);
    made("0 bits", Wav{1, 1, 44100, 0, 1000}, Outcome::Null);
    made("12 bits", Wav{1, 1, 44100, 12, 1000}, Outcome::Either);
    made("fmt chunk of 2^32-1 bytes", Wav{1, 1, 22050, 16, 1000, 0xFFFFFFFF}, Outcome::Null);
    made("fmt chunk of 8 bytes", Wav{1, 1, 22050, 16, 1000, 8}, Outcome::Null);
    made("data chunk claiming 2^32-1 bytes", Wav{1, 1, 22050, 16, 1000, 16, 0xFFFFFFFF}, Outcome::Either);
    // 1000 mono samples of 16 bits are 2000 bytes, and the chunk claims 4000.
    made("data chunk claiming twice its size", Wav{1, 1, 22050, 16, 1000, 16, 4000}, Outcome::Either);
    made("data chunk claiming 96 bytes, none there", Wav{1, 1, 44100, 24, 0, 16, 96}, Outcome::Either);
    // A rate that a converter to 44100 Hz would blow up 44100 times over.
    made("1 Hz, 100000 samples", Wav{1, 1, 1, 16, 100000}, Outcome::Either);
    made("rate 2^32-1", Wav{1, 1, 0xFFFFFFFF, 16, 1000}, Outcome::Either);
    {
        std::string noData = MakeWav(Wav{});
        // The first 36 bytes are the RIFF header and the complete fmt chunk, so the file ends
        // exactly where the data chunk would begin.
        add("no data chunk", noData.substr(0, 36), Outcome::Null);
        std::string renamed = noData;
        renamed.replace(36, 4, "dat\0", 4);
        add("data chunk misnamed", renamed, Outcome::Null);
    }
    return cases;
}

TEST_F(BadMedia, EverySoundPlaysOrIsSkippedAndPlaySoundReturns) {
    for (const SoundCase& c : SoundCases()) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::path file = folder.path / "sound.wav";
        if (c.bytes) WriteFile(file, *c.bytes);
        // Clears the record, so that the single entry expected below belongs to this case.
        headless::ClearSounds();
        size_t largest;
        {
            AllocationWatch watch;
            PlaySoundA(file.c_str(), nullptr, SND_ASYNC);
            largest = AllocationWatch::largest;
        }
        // The longest sound a file of this size could honestly hold, converted:
        // one byte per 8-bit mono sample at 8000 Hz grows to 4 * 44100 / 8000.
        size_t fileSize = c.bytes ? c.bytes->size() : 0;
        // The true growth is at most about 22 times, so 64 leaves a margin. The floor of 8 MiB
        // decides for files up to 131,072 bytes, including an absent file, which counts as 0.
        EXPECT_LE(largest, std::max<size_t>(fileSize * 64, 8u << 20)) << "the sound grew out of bounds";
        // The request is recorded even when nothing could be played, and the played flag tells the
        // two apart.
        ASSERT_EQ(headless::Sounds().size(), 1u);
        EXPECT_EQ(headless::Sounds()[0].name, file.string());
        if (c.outcome == Outcome::Null) { EXPECT_FALSE(headless::Sounds()[0].played); }
        if (c.outcome == Outcome::Drawn) { EXPECT_TRUE(headless::Sounds()[0].played); }
    }
}

// A game whose click and win sounds are bad still moves, wins and closes.
TEST_F(BadMedia, TheGameGoesOnWithBadSounds) {
    const std::string click = GoodClick();
    struct Case {
        std::string name;
        std::optional<std::string> sound;
        bool plays;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"empty", std::string(), false},
        {"cut in the header", click.substr(0, 30), false},
        {"not RIFF", "JUNK" + click.substr(4), false},
        {"MP3", MakeWav(Wav{0x55, 1, 44100, 0, 1000}), false},
        {"good", click, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The same bytes stand in for both sounds, so one flag in the case describes the click and
        // the win alike.
        folder.Media(GoodPicture(), c.sound, c.sound);
        RunResult run;
        int32_t movesAfterClick = -1, solvedAfterWin = -1;
        InFolder(folder.path, [&] {
            run = RunGame(kSeed, [&](int frame) {
                if (frame == 1) {
                    // The button is held from frame 1 to frame 3, and again from 5 to 7, so that
                    // the game has frames in which to see it down and then up.
                    PointAtCell(4);  // tile 6 beside the blank
                    headless::PressButton(VK_LBUTTON);
                }
                if (frame == 3) {
                    headless::ReleaseButton(VK_LBUTTON);
                    // The count is read before the board is replaced, so it belongs to the first
                    // click alone.
                    movesAfterClick = gameState.moveCount;
                    // One move from solved: 8 slides left into the blank.
                    const int32_t nearly[9] = {1, 2, 3, 4, 5, 6, 7, 0, 8};
                    std::copy(nearly, nearly + 9, gameState.board);
                    PointAtCell(8);
                }
                if (frame == 5) headless::PressButton(VK_LBUTTON);
                if (frame == 7) {
                    headless::ReleaseButton(VK_LBUTTON);
                    solvedAfterWin = gameState.solved;
                }
                // The game runs on for 13 frames after the win, so trouble that shows only after
                // the win sound was asked for would still be met.
                if (frame == 20) headless::RequestClose();
            });
        });
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.frames, 20);
        EXPECT_EQ(movesAfterClick, 1);
        EXPECT_EQ(solvedAfterWin, 1);
        const auto& sounds = headless::Sounds();
        // Two moves and one win give three requests in this order, whether or not they could be
        // played: a failed click must not keep the later sounds from being asked for.
        ASSERT_EQ(sounds.size(), 3u);
        EXPECT_EQ(sounds[0].name, "media/clic.wav");
        EXPECT_EQ(sounds[1].name, "media/clic.wav");
        EXPECT_EQ(sounds[2].name, "media/won.wav");
        for (const auto& sound : sounds) EXPECT_EQ(sound.played, c.plays) << sound.name;
    }
}

}  // namespace
