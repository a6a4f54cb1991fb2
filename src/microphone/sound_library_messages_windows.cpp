#include "microphone/sound_library_messages.h"

namespace voxmere::microphone {

// PortAudio's Windows host interfaces print nothing of their own.
void silenceSoundLibraryMessages() {}

}  // namespace voxmere::microphone
