#pragma once
// The live-transcription protocol without the socket: where to connect and with which query, how
// the settings are shown in the log, what each service message says, and how the final results
// of one utterance merge into alternatives.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error/error.h"
#include "recognizer/recognizer.h"
#include "settings/settings_data.h"

namespace voxmere::recognizer::deepgram {

// The service's address when the settings name none.
inline constexpr std::string_view defaultServiceUrl = "wss://api.deepgram.com/v1/listen";

// A secure WebSocket address taken apart.
struct Endpoint {
    std::string host;
    std::string port;
    // Path and query, as the HTTP upgrade request names it.
    std::string target;
};

// The service address of the settings (or the default) with the stream's query parameters added;
// only wss addresses are accepted.
Result<Endpoint> serviceEndpoint(const settings::DeepgramRecognizer& config);

// The settings record for the log, with the key masked.
std::string describeConfig(const settings::DeepgramRecognizer& config);

// The service's control messages.
inline constexpr std::string_view keepAliveMessage = R"({"type":"KeepAlive"})";
inline constexpr std::string_view finalizeMessage = R"({"type":"Finalize"})";
inline constexpr std::string_view closeStreamMessage = R"({"type":"CloseStream"})";

// A transcription result.
struct Results {
    std::vector<response> alternatives;
    bool isFinal = false;
    bool fromFinalize = false;
};
// Messages that are only logged; the text shows their fields.
struct Metadata {
    std::string fields;
};
struct SpeechStarted {
    std::string fields;
};
struct UtteranceEnd {
    std::string fields;
};
struct ServiceError {
    std::string description;
    std::string fields;
};
// Anything else, kept as it came.
struct UnhandledEvent {
    std::string raw;
};
using ServiceMessage = std::variant<Results, Metadata, SpeechStarted, UtteranceEnd, ServiceError, UnhandledEvent>;

ServiceMessage parseServiceMessage(std::string_view text);

// Merges the alternative lists of one utterance by position: alternative j of the result is the
// j-th alternatives of all lists joined with spaces, with the mean of their confidences (a list
// without a j-th alternative counts 0 in that mean).
std::vector<response> mergeAlternatives(const std::vector<std::vector<response>>& lists);

}  // namespace voxmere::recognizer::deepgram
