// The picture and sound decoders, called by LoadImageA (user32/image.cpp)
// and PlaySoundA (winmm/sound.cpp). On the desktop's host and the tests':
// SDL2's BMP reader and its wave reader and converter (decoders/decoders.cpp).
// On the page's: a reader of the one plain form the site's build writes of
// what those give (decoders/plain.cpp, web/decode_media.cpp), which
// refuses any other file, so that the page links no SDL and decodes as the
// desktop does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/host.h"

namespace platform {

// The picture in the bitmap file at `path`; false if it is none the decoder
// reads or its pixels would take more than `maxBytes` at 4 bytes each. The
// caller has looked at the file's headers already.
bool DecodeBitmap(const char* path, uint64_t maxBytes, host::Pixels* out);

// The sound in the bytes of a wave file whose chunks lie inside it, or null:
// for anything the decoder can't read or convert, for no samples at all, and
// for more than `maxWaveBytes` of samples read or `maxSoundBytes` converted.
std::shared_ptr<const host::Sound> DecodeSound(const std::vector<uint8_t>& file, uint64_t maxWaveBytes,
                                               uint64_t maxSoundBytes);

// Until called again with null, keeps in *largest the largest single request
// the decoders make of their allocator (0 at the start); for the headless
// host's tests. (The page's reader counts the pixels and samples it
// allocates.)
void WatchDecoderAllocations(size_t* largest);

}  // namespace platform
