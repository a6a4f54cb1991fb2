#pragma once
// The sound libraries under PortAudio print their own probing of every device they try to
// standard error (some eighty lines at each start on Linux). Those lines are no failure of ours:
// a device that really fails reaches the user as PortAudio's error, in one line of our own.

namespace voxmere::microphone {

// Stops the sound libraries' own printing. Safe to call more than once.
void silenceSoundLibraryMessages();

}  // namespace voxmere::microphone
