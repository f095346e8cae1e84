// Builders for bitmap and wave files, good and bad, made byte by byte so each
// header field can be set to whatever a broken or hostile file would hold.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace media_files {

inline void Put16(std::string& s, size_t at, uint32_t v) {
    if (s.size() < at + 2) s.resize(at + 2);
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}
inline void Append16(std::string& s, uint32_t v) { Put16(s, s.size(), v); }
inline void Append32(std::string& s, uint32_t v) { Put32(s, s.size(), v); }
inline uint32_t Get32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// ---------------------------------------------------------------- bitmaps

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// The colour (0xRRGGBB) of palette entry i. Every channel is a multiple of 8,
// so 5-bit channels hold it too (to within their rounding).
inline uint32_t PaletteColour(int i) {
    uint32_t r = (i * 37 + 3) % 32 * 8, g = (i * 11 + 17) % 32 * 8, b = (i * 5 + 9) % 32 * 8;
    if (i == 0) return 0x000000;
    if (i == 1) return 0xF8F8F8;
    return r << 16 | g << 8 | b;
}

// The picture every generated bitmap shows: a palette index per pixel, of
// `colours` entries. Runs of four pixels so that RLE files hold the same picture.
inline int PatternIndex(int x, int y, int colours) { return (x / 4 + y * 3 + x % 2) % colours; }
inline int RlePatternIndex(int x, int y, int colours) { return (x / 4 + y * 3) % colours; }

struct Bmp {
    int width = 13;
    int height = 7;  // negative: rows top to bottom
    int bitCount = 24;
    uint32_t compression = kBiRgb;
    uint32_t infoSize = 40;     // 12 for the OS/2 header, 40, 108 or 124
    int paletteEntries = -1;    // -1: 1 << bitCount for depths up to 8, none above
    int32_t clrUsedField = -1;  // -1: written to match paletteEntries (0 when full)
    bool rle = false;           // pixel data is the RLE picture (compression RLE8/RLE4)
    uint16_t planes = 1;
};

// The colour the decoded picture should show at (x, y) for a generated file.
inline uint32_t ExpectedColour(const Bmp& b, int x, int y) {
    int colours = b.bitCount <= 8 ? (1 << b.bitCount) : 256;
    if (b.paletteEntries > 0 && b.paletteEntries < colours) colours = b.paletteEntries;
    int index = b.rle ? RlePatternIndex(x, y, colours) : PatternIndex(x, y, colours);
    return PaletteColour(index);
}

inline std::string EncodeRle(const Bmp& b, int colours) {
    std::string out;
    int rows = b.height < 0 ? -b.height : b.height;
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        int y = b.height < 0 ? fileRow : rows - 1 - fileRow;
        for (int x = 0; x < b.width;) {
            int run = std::min(4 - x % 4, b.width - x);
            int index = RlePatternIndex(x, y, colours);
            out += char(run);
            out += char(b.bitCount == 4 ? (index << 4 | index) : index);
            x += run;
        }
        out += '\0';
        out += char(fileRow + 1 == rows ? 1 : 0);  // end of line, or end of picture
    }
    return out;
}

inline std::string EncodePixels(const Bmp& b, int colours) {
    int rows = b.height < 0 ? -b.height : b.height;
    size_t stride = (size_t(b.width) * b.bitCount + 31) / 32 * 4;
    std::string out(stride * rows, '\0');
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        int y = b.height < 0 ? fileRow : rows - 1 - fileRow;
        unsigned char* row = reinterpret_cast<unsigned char*>(&out[stride * fileRow]);
        for (int x = 0; x < b.width; ++x) {
            int index = PatternIndex(x, y, colours);
            uint32_t c = PaletteColour(index);
            uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, bl = c & 0xFF;
            switch (b.bitCount) {
                case 1: row[x / 8] |= index << (7 - x % 8); break;
                case 4: row[x / 2] |= index << (x % 2 ? 0 : 4); break;
                case 8: row[x] = index; break;
                case 16: {
                    uint32_t v = b.compression == kBiBitfields ? (r >> 3) << 11 | (g >> 2) << 5 | bl >> 3
                                                               : (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3;
                    row[x * 2] = v & 0xFF;
                    row[x * 2 + 1] = v >> 8;
                    break;
                }
                case 24:
                    row[x * 3] = bl;
                    row[x * 3 + 1] = g;
                    row[x * 3 + 2] = r;
                    break;
                case 32:
                    row[x * 4] = bl;
                    row[x * 4 + 1] = g;
                    row[x * 4 + 2] = r;
                    row[x * 4 + 3] = 0;
                    break;
                default: break;  // depths no reader knows: the bytes stay zero
            }
        }
    }
    return out;
}

inline std::string MakeBmp(const Bmp& b) {
    int entries = b.paletteEntries;
    if (entries < 0) entries = b.bitCount <= 8 ? (1 << b.bitCount) : 0;
    int colours = b.bitCount <= 8 ? (1 << b.bitCount) : 256;
    if (entries > 0 && entries < colours) colours = entries;
    bool os2 = b.infoSize == 12;
    std::string f;
    f += "BM";
    Append32(f, 0);  // file size, set below
    Append32(f, 0);
    Append32(f, 0);  // pixel offset, set below
    Append32(f, b.infoSize);
    if (os2) {
        Append16(f, uint32_t(b.width));
        Append16(f, uint32_t(b.height));
        Append16(f, b.planes);
        Append16(f, uint32_t(b.bitCount));
    } else {
        Append32(f, uint32_t(b.width));
        Append32(f, uint32_t(b.height));
        Append16(f, b.planes);
        Append16(f, uint32_t(b.bitCount));
        Append32(f, b.compression);
        Append32(f, 0);  // image size, set below
        Append32(f, 2835);
        Append32(f, 2835);
        uint32_t clrUsed = b.clrUsedField >= 0 ? uint32_t(b.clrUsedField)
                                               : (b.bitCount > 8 || entries == (1 << b.bitCount) ? 0 : entries);
        Append32(f, clrUsed);
        Append32(f, 0);
        size_t infoEnd = 14 + b.infoSize;
        if (b.compression == kBiBitfields && b.infoSize == 40) {
            // masks after the 40-byte header
            if (b.bitCount == 16) {
                Append32(f, 0xF800);
                Append32(f, 0x07E0);
                Append32(f, 0x001F);
            } else {
                Append32(f, 0xFF0000);
                Append32(f, 0x00FF00);
                Append32(f, 0x0000FF);
            }
        } else if (b.infoSize > 40) {
            f.resize(infoEnd, '\0');
            if (b.compression == kBiBitfields) {
                if (b.bitCount == 16) {
                    Put32(f, 54, 0xF800);
                    Put32(f, 58, 0x07E0);
                    Put32(f, 62, 0x001F);
                } else {
                    Put32(f, 54, 0xFF0000);
                    Put32(f, 58, 0x00FF00);
                    Put32(f, 62, 0x0000FF);
                }
            }
            Put32(f, 70, 0x73524742);  // 'sRGB' colour space
        }
    }
    for (int i = 0; i < entries; ++i) {
        uint32_t c = PaletteColour(i % 256);
        f += char(c & 0xFF);
        f += char(c >> 8 & 0xFF);
        f += char(c >> 16 & 0xFF);
        if (!os2) f += '\0';
    }
    uint32_t offset = uint32_t(f.size());
    std::string pixels = b.rle ? EncodeRle(b, colours) : EncodePixels(b, colours);
    f += pixels;
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, offset);
    if (!os2) Put32(f, 34, uint32_t(pixels.size()));
    return f;
}

// ---------------------------------------------------------------- waves

struct Wav {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t frames = 2000;
    uint32_t fmtSize = 16;
    int64_t dataSizeField = -1;  // -1: the true size
};

inline std::string MakeWav(const Wav& w) {
    uint16_t blockAlign = uint16_t(w.channels * ((w.bits + 7) / 8));
    std::string data;
    for (uint32_t i = 0; i < w.frames; ++i)
        for (int c = 0; c < w.channels; ++c) {
            int v = (i / 20) % 2 ? 6000 : -6000;
            int bytes = (w.bits + 7) / 8;
            for (int byte = 0; byte < bytes; ++byte) {
                // the top two bytes hold the 16-bit sample, any lower ones are zero
                int fromTop = bytes - 1 - byte;
                data += char(bytes == 1 ? (v >> 8) + 128 : fromTop == 0 ? v >> 8 & 0xFF : fromTop == 1 ? v & 0xFF : 0);
            }
        }
    std::string f = "RIFF";
    Append32(f, 0);
    f += "WAVEfmt ";
    Append32(f, w.fmtSize);
    size_t fmtStart = f.size();
    Append16(f, w.formatTag);
    Append16(f, w.channels);
    Append32(f, w.rate);
    Append32(f, w.rate * blockAlign);
    Append16(f, blockAlign);
    Append16(f, w.bits);
    if (w.fmtSize > 16 && w.fmtSize <= 4096) f.resize(fmtStart + w.fmtSize, '\0');  // a larger claim is a lie
    f += "data";
    Append32(f, w.dataSizeField >= 0 ? uint32_t(w.dataSizeField) : uint32_t(data.size()));
    f += data;
    Put32(f, 4, uint32_t(f.size() - 8));
    return f;
}

}  // namespace media_files
