// The rest's rule (common/rest.h): what the pass since the last Sleep did.
#include "common/rest.h"

#include <algorithm>

#include "common/watch.h"

namespace platform::rest {
namespace {

struct Pass {
    bool allowed = true;
    bool active = true;  // the first pass has always done something
    uint16_t answers[256] = {};
};

Pass& Current() {
    static Pass pass;
    return pass;
}

// A fresh machine starts with a fresh pass; the policy is the host's to keep.
[[maybe_unused]] const bool replaced = [] {
    watch::OnReplace([] {
        bool allowed = Current().allowed;
        Current() = Pass();
        Current().allowed = allowed;
    });
    return true;
}();

}  // namespace

void Report(Activity) { Current().active = true; }

void KeyAnswered(int virtualKey, uint16_t answer) {
    if (virtualKey < 0 || virtualKey > 255) return;
    Pass& p = Current();
    if (p.answers[virtualKey] != answer) p.active = true;
    p.answers[virtualKey] = answer;
}

uint32_t SleepFor(uint32_t asked) {
    Pass& p = Current();
    const bool rest = p.allowed && !p.active;
    p.active = false;
    return rest ? std::max(asked, kLongest) : asked;
}

void Allow(bool on) { Current().allowed = on; }

}  // namespace platform::rest
