// Keeps the sound libraries' own notes off standard error where nothing is
// wrong for the player: no sound card, no sound server, a home folder that
// can't be written.
#pragma once

namespace host::quiet {

// Before any thread starts: PulseAudio's client library writes its notes to
// the system log rather than to standard error.
void SoundServerNotesToSystemLog();

// Before the sound output is opened: ALSA's library keeps its notes to
// itself. Does nothing where there is no ALSA.
void QuietAlsa();

}  // namespace host::quiet
