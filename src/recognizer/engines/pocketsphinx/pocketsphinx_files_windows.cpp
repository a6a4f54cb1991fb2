/*
 * Builds the default model paths from the executable's directory, so they move with the program;
 * when that directory cannot be found its error is returned, while the files themselves go
 * unchecked.
 */
#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"

#include "settings/platform.h"

namespace voxmere::recognizer {

Result<pocketsphinx::DecoderFiles> defaultPocketsphinxFiles() {
    auto directory = settings::executableDirectory();
    if (!directory) return directory.error();
    const std::string model = *directory + "/pocketsphinx/en-us/";
    return pocketsphinx::DecoderFiles{.acousticModel = model + "en-us",
                                      .dictionary = model + "cmudict-en-us.dict",
                                      .languageModel = model + "en-us.lm.bin"};
}

}  // namespace voxmere::recognizer
