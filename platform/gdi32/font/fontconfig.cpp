// Where a face is installed, asked of fontconfig.
#include <fontconfig/fontconfig.h>
#include <locale.h>

#include <cstdlib>
#include <future>
#include <system_error>

#include "gdi32/font/font.h"

namespace platform {

namespace {

// Fontconfig reads its whole configuration and its caches of the installed
// fonts first: some milliseconds that a program can spend on other things.
struct Preparing {
    bool started = false;
    std::future<bool> done;
    bool defaultFound = false;  // the thread's answer for the default face at FW_NORMAL
    FontFile defaultFace;
};

Preparing& Prep() {
    static Preparing preparing;
    return preparing;
}

// What fontconfig answers for a family at a weight (FW_*), once it is ready.
bool Match(const std::string& family, int weight, FontFile* out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        out->file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
        FcChar8* name = nullptr;
        out->family.clear();
        out->exact = false;
        const std::string wanted = Lower(family);
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            const char* spelled = reinterpret_cast<const char*>(name);
            if (i == 0) out->family = spelled;
            if (!out->exact && Lower(spelled) == wanted) {
                out->family = spelled;
                out->exact = true;
            }
        }
        ok = true;
    }
    FcPatternDestroy(found);
    return ok;
}

bool FontconfigReady() {
    static bool ready = [] {
        Preparing& p = Prep();
        p.started = true;
        const bool ok = p.done.valid() ? p.done.get() : FcInit() == FcTrue;
        // We keep no fontconfig object past a lookup, so its configuration can go at exit.
        if (ok) std::atexit([] { FcFini(); });
        return ok;
    }();
    return ready;
}

}  // namespace

void PrepareFontFiles() {
    Preparing& p = Prep();
    if (p.started) return;
    p.started = true;
    try {
        p.done = std::async(std::launch::async, [] {
            // A locale of the thread's own, so that the program's may be set
            // meanwhile (opening the display does, for a moment).
            locale_t own = newlocale(LC_ALL_MASK, "C", nullptr);
            locale_t before = own ? uselocale(own) : nullptr;
            const bool ok = FcInit() == FcTrue;
            // The first match also reads the caches of the installed fonts.
            Preparing& p = Prep();
            p.defaultFound = ok && Match(kDefaultFace, FW_NORMAL, &p.defaultFace);
            if (own) {
                uselocale(before);
                freelocale(own);
            }
            return ok;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the first look-up reads it after all.
    }
}

bool FindFontFile(const std::string& family, int weight, FontFile* out) {
    if (!FontconfigReady()) return false;
    const Preparing& p = Prep();
    if (p.defaultFound && weight == FW_NORMAL && family == kDefaultFace) {
        *out = p.defaultFace;
        return true;
    }
    return Match(family, weight, out);
}

}  // namespace platform
