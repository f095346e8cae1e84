// The rest's rule (common/rest.h): what the pass since the last one did.
#include "common/rest.h"

#include "common/watch.h"
#include "host/host.h"

namespace platform::rest {
namespace {

struct Pass {
    bool allowed = true;
    bool active = true;  // the first pass has always done something
    bool slept = true;   // a Sleep since the last paint (or none yet): the loop paces itself
    uint32_t lastPaint = 0;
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
    p.slept = true;
    return rest ? host::kForever : asked;
}

uint32_t PaintAfter(uint32_t now) {
    Pass& p = Current();
    if (p.slept) {  // the pass goes on to its Sleep
        p.slept = false;
        p.lastPaint = now;
        return 0;
    }
    const bool quiet = p.allowed && !p.active;
    p.active = false;
    const uint32_t since = now - p.lastPaint;
    const uint32_t wait = quiet && since < kRefresh ? kRefresh - since : 0;
    p.lastPaint = now + wait;
    return wait;
}

void Allow(bool on) { Current().allowed = on; }

}  // namespace platform::rest
