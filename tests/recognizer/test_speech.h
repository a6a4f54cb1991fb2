#pragma once
// espeak-ng speech made at build time for the PocketSphinx tests: 16 kHz mono signed 16-bit
// samples, 0.3 s of silence around the words.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace voxmere::recognizer {

inline std::vector<std::int16_t> speech(const std::string& name) {
    std::vector<std::int16_t> samples;
    std::ifstream file(fmt::format("{}/{}.raw", VOXMERE_TEST_SPEECH_DIR, name), std::ios::binary);
    std::int16_t sample;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
}

}  // namespace voxmere::recognizer
