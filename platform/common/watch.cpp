// The platform's reports to its watcher (common/watch.h).
#include "common/watch.h"

#include <vector>

namespace platform::watch {
namespace {
CallFn callWatcher = nullptr;
SoundFn soundWatcher = nullptr;

std::vector<void (*)()>& ReplaceListeners() {
    static std::vector<void (*)()> listeners;
    return listeners;
}
}  // namespace

void WatchCalls(CallFn watcher) { callWatcher = watcher; }

void ReportCall(const char* call, const void* handle, const char* text, int count) {
    if (callWatcher) callWatcher(call, handle, text, count);
}

void WatchSounds(SoundFn watcher) { soundWatcher = watcher; }

void ReportSound(const char* name, uint32_t flags, bool played) {
    if (soundWatcher) soundWatcher(name, flags, played);
}

void OnReplace(void (*listener)()) { ReplaceListeners().push_back(listener); }

void MachineReplaced() {
    for (void (*listener)() : ReplaceListeners()) listener();
}

}  // namespace platform::watch
