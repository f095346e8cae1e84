// PlaySoundA on arbitrary bytes: the call returns, and the headless host is
// told of exactly one sound, playable or not. Each input goes to a file of its
// own name so that no earlier decoding is reused.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "headless.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned long serial = 0;
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vorlani-fuzz-sound-" +
                       std::to_string(getpid()) + "-" + std::to_string(serial++) + ".wav";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 0;
    const uint8_t* p = data;
    size_t left = size;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) break;
        p += n, left -= size_t(n);
    }
    close(fd);

    headless::ClearSounds();
    PlaySoundA(path.c_str(), nullptr, SND_ASYNC);
    unlink(path.c_str());
    if (headless::Sounds().size() != 1 || headless::Sounds()[0].name != path) {
        std::fprintf(stderr, "PlaySoundA did not hand the host exactly this one sound\n");
        std::abort();
    }
    PlaySoundA(nullptr, nullptr, 0);  // stop it, as a new game would
    headless::ClearSounds();
    return 0;
}
