// winmm's PlaySoundA for wave files.
//
// A sound is read whole, its chunks are cut to what the file holds, and it
// is decoded and converted into the host's one format (decoders.h) before the
// host is asked to play it. Any file that isn't a readable, convertible wave of sane size
// plays nothing, but the call still stops the sound before it, as a new call
// always does.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "common/util.h"
#include "common/watch.h"
#include "decoders/decoders.h"

namespace {

using platform::Read32;
using platform::Write32;

constexpr uint64_t kMaxFileBytes = 16ull << 20;
constexpr uint64_t kMaxDataBytes = 16ull << 20;
constexpr uint64_t kMaxDecodedBytes = 64ull << 20;  // about six minutes at 44100 Hz stereo
constexpr size_t kCacheSize = 8;

struct Cached {
    std::string name;
    off_t size;
    struct timespec mtime;
    std::shared_ptr<const host::Sound> sound;  // null: the file is no sound we can play
};

std::list<Cached>& Cache() {
    static std::list<Cached> cache;
    return cache;
}

// A decoder may allocate what a chunk claims before it finds the file
// shorter, so every chunk is cut down to the bytes the file really holds
// first. Only a proper RIFF/WAVE file gets that far.
bool ClampChunks(std::vector<uint8_t>& file) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    Write32(file.data() + 4, std::min<uint64_t>(Read32(file.data() + 4), file.size() - 8));
    size_t at = 12;
    while (at + 8 <= file.size()) {
        uint64_t left = file.size() - at - 8;
        uint64_t length = std::min<uint64_t>(Read32(file.data() + at + 4), left);
        Write32(file.data() + at + 4, static_cast<uint32_t>(length));
        at += 8 + static_cast<size_t>(length) + (length & 1);
    }
    return true;
}

std::shared_ptr<const host::Sound> Decode(const char* path) {
    std::vector<uint8_t> file;
    if (std::FILE* f = std::fopen(path, "rb")) {
        uint8_t block[65536];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, f)) > 0 && file.size() <= kMaxFileBytes)
            file.insert(file.end(), block, block + got);
        std::fclose(f);
    }
    if (file.size() > kMaxFileBytes || !ClampChunks(file)) return nullptr;
    return platform::DecodeSound(file, kMaxDataBytes, kMaxDecodedBytes);
}

// The sound in the file `name`, from the cache while the file keeps its size
// and modification time.
std::shared_ptr<const host::Sound> Load(const char* name) {
    struct stat info;
    if (stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;  // no FIFO or device: never block
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) return nullptr;
    std::list<Cached>& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->name == name && it->size == info.st_size && it->mtime.tv_sec == info.st_mtim.tv_sec &&
            it->mtime.tv_nsec == info.st_mtim.tv_nsec) {
            cache.splice(cache.begin(), cache, it);
            return it->sound;
        }
    }
    std::shared_ptr<const host::Sound> sound = Decode(name);
    cache.push_front(Cached{name, info.st_size, info.st_mtim, sound});
    if (cache.size() > kCacheSize) cache.pop_back();
    return sound;
}

// The file of the last sound asked for, while it is on its way to the host
// (the page fetches its sounds while the game starts): it plays once it has
// come, unless another sound was asked for first. A file that never comes
// plays nothing, as a missing one.
std::string& Awaited() {
    static std::string name;
    return name;
}

void PlayArrived(const char* name) {
    if (Awaited() != name) return;
    Awaited().clear();
    host::PlaySound(Load(name));
}

}  // namespace

// Only the asynchronous file call matters to the game. A synchronous call
// does the same but answers whether the sound plays; it doesn't wait.
BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
    std::shared_ptr<const host::Sound> decoded;
    Awaited().clear();
    if (sound && !(flags & SND_MEMORY)) {
        decoded = Load(sound);
        if (!decoded && host::WhenFileArrives(sound, PlayArrived)) Awaited() = sound;
    }
    host::PlaySound(decoded);
    platform::watch::ReportSound(sound, flags, decoded != nullptr);
    if (!sound) return TRUE;
    if (flags & SND_ASYNC) return TRUE;  // as the real call, even for a missing file
    return decoded ? TRUE : FALSE;
}
