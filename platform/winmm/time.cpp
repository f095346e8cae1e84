// winmm's millisecond clock, the host's. A program that reads it may be
// timing something, so that pass doesn't rest.
#include "common/rest.h"
#include "common/util.h"

DWORD timeGetTime(void) {
    platform::rest::Report(platform::rest::Activity::Clock);
    return host::Milliseconds();
}
