/*
 * Turns Vosk's JSON output into values the program can use: a final result into a list of scored
 * alternatives, a partial one into plain text. Both parse without exceptions and check each shape
 * before reading it, so malformed input gives an empty result rather than an error.
 */
#include "recognizer/engines/vosk/vosk_result.h"

#include <nlohmann/json.hpp>

namespace voxmere::recognizer {

std::vector<response> parseVoskFinalResult(std::string_view json) {
    std::vector<response> responses;
    // With exceptions off, bad JSON gives a discarded value, which is no object, so the next check
    // covers it too.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) return responses;
    const auto alternatives = document.find("alternatives");
    // A result such as {"text": "yes"}, with no alternatives array, gives an empty list.
    if (alternatives == document.end() || !alternatives->is_array()) return responses;
    for (const auto& alternative : *alternatives) {
        response r;
        if (alternative.is_object()) {
            if (auto confidence = alternative.find("confidence");
                confidence != alternative.end() && confidence->is_number()) {
                r.confidence = confidence->get<double>();
            }
            if (auto text = alternative.find("text");
                text != alternative.end() && text->is_string()) {
                r.text = text->get<std::string>();
            }
        }
        // Pushed even when nothing could be read: [{"text": "yes"}, 5] gives two responses, the
        // second left at its defaults.
        responses.push_back(std::move(r));
    }
    return responses;
}

std::string parseVoskPartialResult(std::string_view json) {
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) return {};
    const auto partial = document.find("partial");
    if (partial == document.end() || !partial->is_string()) return {};
    return partial->get<std::string>();
}

}  // namespace voxmere::recognizer
