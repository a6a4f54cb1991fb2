#include "microphone/sound_library_messages.h"

#include <dlfcn.h>

#include <alsa/asoundlib.h>

#include <mutex>

namespace voxmere::microphone {
namespace {

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

}  // namespace

void silenceSoundLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(ignoreAlsa);
        // JACK comes in only as PortAudio's own dependency: its setters are looked up where
        // PortAudio loaded it rather than linked here.
        using SetPrinter = void (*)(void (*)(const char*));
        for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
            if (auto set = reinterpret_cast<SetPrinter>(dlsym(RTLD_DEFAULT, name))) set(ignoreJack);
        }
    });
}

}  // namespace voxmere::microphone
