/*
 * Filters a whisper.cpp transcript and hands what is left to the selection as a single response.
 */
#include "recognizer/engines/whispercpp/whispercpp_transcript.h"

#include "log/log.h"
#include "recognizer/recognizer.h"

namespace voxmere::recognizer {

void handleWhisperTranscript(messaging::Bus& bus, Selection& selection, const std::string& transcript) {
    constexpr const char* whiteSpace = " \t\n\v\f\r";
    const auto first = transcript.find_first_not_of(whiteSpace);
    if (first == std::string::npos) {
        log::Info("Recognizer: no results");
        return;
    }
    const auto last = transcript.find_last_not_of(whiteSpace);
    // For "  hello \n" first is 2 and last is 6, so five characters are kept.
    std::string text = transcript.substr(first, last - first + 1);
    // Only the first character counts: "(music) hello" is dropped, "hello (music)" passes.
    if (text[0] == '(' || text[0] == '*' || text[0] == '[') {
        log::Info("Recognizer: non-text results");
        return;
    }
    std::vector<response> responses{{100.0, std::move(text)}};
    selection.select(bus, responses, 0);
}

}  // namespace voxmere::recognizer
