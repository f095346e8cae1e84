// The prepared glyphs' file (prepared_file.h): written field by field, and
// read with every count and value checked against what is left and what the
// text module can draw.
#include "gdi32/font/prepared_file.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

const char kMagic[4] = {'V', 'G', 'L', 'Y'};
const int kVersion = 1;

struct Writer {
    std::string* out;
    bool fits = true;
    void Unsigned(int64_t v, int bytes) {
        if (v < 0 || v >= (int64_t(1) << (8 * bytes))) fits = false;
        for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    void Signed(int64_t v, int bytes) {
        const int64_t half = int64_t(1) << (8 * bytes - 1);
        if (v < -half || v >= half) fits = false;
        Unsigned(v < 0 ? v + 2 * half : v, bytes);
    }
    void Text(const std::string& s) {
        Unsigned(static_cast<int64_t>(s.size()), 1);
        out->append(s, 0, s.size() < 256 ? s.size() : 0);
    }
};

struct Reader {
    const std::string& in;
    size_t at = 0;
    bool ok = true;
    bool Has(size_t n) {
        if (in.size() - at < n) ok = false;
        return ok;
    }
    int64_t Unsigned(int bytes) {
        if (!Has(static_cast<size_t>(bytes))) return 0;
        int64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= int64_t(static_cast<unsigned char>(in[at++])) << (8 * i);
        return v;
    }
    int64_t Signed(int bytes) {
        const int64_t v = Unsigned(bytes), half = int64_t(1) << (8 * bytes - 1);
        return v >= half ? v - 2 * half : v;
    }
    std::string Text() {
        const size_t n = static_cast<size_t>(Unsigned(1));
        if (!Has(n)) return std::string();
        at += n;
        return in.substr(at - n, n);
    }
};

}  // namespace

bool WritePrepared(const std::vector<PreparedFace>& faces, std::string* bytes) {
    bytes->assign(kMagic, sizeof kMagic);
    Writer w{bytes};
    w.Unsigned(kVersion, 2);
    w.Unsigned(static_cast<int64_t>(faces.size()), 2);
    for (const PreparedFace& f : faces) {
        w.Signed(f.height, 4);
        w.Signed(f.width, 4);
        w.Signed(f.weight, 4);
        w.Text(f.face);
        w.Text(f.family);
        w.Signed(f.ascent, 2);
        w.Signed(f.descent, 2);
        w.Unsigned(static_cast<int64_t>(f.glyphs.size()), 2);
        for (const PreparedGlyph& g : f.glyphs) {
            w.Unsigned(g.byte, 1);
            w.Signed(g.advance, 2);
            w.Signed(g.left, 2);
            w.Signed(g.top, 2);
            w.Unsigned(g.columns, 2);
            w.Unsigned(g.rows, 2);
            if (g.level.size() != static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows)) w.fits = false;
            bytes->append(g.level.begin(), g.level.end());
        }
    }
    return w.fits;
}

bool ReadPrepared(const std::string& bytes, std::vector<PreparedFace>* faces) {
    faces->clear();
    Reader r{bytes};
    if (!r.Has(sizeof kMagic) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    r.at = sizeof kMagic;
    if (r.Unsigned(2) != kVersion) return false;
    std::vector<PreparedFace> read(static_cast<size_t>(r.Unsigned(2)));
    for (PreparedFace& f : read) {
        f.height = static_cast<int>(r.Signed(4));
        f.width = static_cast<int>(r.Signed(4));
        f.weight = static_cast<int>(r.Signed(4));
        f.face = r.Text();
        f.family = r.Text();
        f.ascent = static_cast<int>(r.Signed(2));
        f.descent = static_cast<int>(r.Signed(2));
        if (f.ascent < 0 || f.descent < 0) return false;
        f.glyphs.resize(static_cast<size_t>(r.Unsigned(2)));
        bool seen[256] = {};
        for (PreparedGlyph& g : f.glyphs) {
            g.byte = static_cast<unsigned char>(r.Unsigned(1));
            g.advance = static_cast<int>(r.Signed(2));
            g.left = static_cast<int>(r.Signed(2));
            g.top = static_cast<int>(r.Signed(2));
            g.columns = static_cast<int>(r.Unsigned(2));
            g.rows = static_cast<int>(r.Unsigned(2));
            const size_t n = static_cast<size_t>(g.columns) * static_cast<size_t>(g.rows);
            if (!r.ok || seen[g.byte] || (g.columns == 0) != (g.rows == 0) || !r.Has(n)) return false;
            seen[g.byte] = true;
            g.level.assign(bytes.begin() + static_cast<ptrdiff_t>(r.at),
                           bytes.begin() + static_cast<ptrdiff_t>(r.at + n));
            r.at += n;
            for (unsigned char level : g.level)
                if (level > 16) return false;
        }
        if (!r.ok) return false;
    }
    if (!r.ok || r.at != bytes.size()) return false;
    *faces = std::move(read);
    return true;
}

}  // namespace platform
