// gdi32's row copy, apart so that it can be built for more than one processor.
#include "gdi32_pixels.h"

namespace platform::gdi {

// With the widest loads and stores the processor has: inline, since a row of
// a tile or of the window is too short for a call to memcpy to pay for itself.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void CopyRows(uint32_t* __restrict to, size_t toStride, const uint32_t* __restrict from, size_t fromStride,
              size_t columns, int rows) {
    for (int r = 0; r < rows; ++r, to += toStride, from += fromStride) {
        size_t n = columns;
        uint32_t* t = to;
        const uint32_t* f = from;
#if defined(__GNUC__)
        typedef uint32_t Wide __attribute__((vector_size(32), aligned(4), may_alias));
        for (; n >= 16; n -= 16, t += 16, f += 16) {
            const Wide a = *reinterpret_cast<const Wide*>(f), b = *reinterpret_cast<const Wide*>(f + 8);
            *reinterpret_cast<Wide*>(t) = a;
            *reinterpret_cast<Wide*>(t + 8) = b;
        }
#endif
        for (; n > 0; --n) *t++ = *f++;
    }
}

}  // namespace platform::gdi
