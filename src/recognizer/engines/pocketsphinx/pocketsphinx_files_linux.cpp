/*
 * Builds the three default model paths below one fixed system directory without checking that they
 * exist, so this variant never returns an error.
 */
#include "recognizer/engines/pocketsphinx/pocketsphinx_files.h"

namespace voxmere::recognizer {

Result<pocketsphinx::DecoderFiles> defaultPocketsphinxFiles() {
    const std::string model = "/usr/share/pocketsphinx/model/en-us/";
    return pocketsphinx::DecoderFiles{.acousticModel = model + "en-us",
                                      .dictionary = model + "cmudict-en-us.dict",
                                      .languageModel = model + "en-us.lm.bin"};
}

}  // namespace voxmere::recognizer
