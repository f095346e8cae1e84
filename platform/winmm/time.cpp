// winmm's millisecond clock, the host's.
#include "common/util.h"

DWORD timeGetTime(void) { return host::Milliseconds(); }
