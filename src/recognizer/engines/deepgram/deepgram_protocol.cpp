/*
 * Turns the settings into the address the socket connects to, and the service's JSON text into
 * typed values. serviceEndpoint takes the configured address apart and has streamQuery append the
 * audio format and options. parseServiceMessage picks a variant by the message's "type"; the
 * callback gathers the alternatives of final results and passes them to mergeAlternatives once a
 * Finalize is answered. Nothing here keeps state between calls, and unexpected JSON yields empty
 * fields or an UnhandledEvent rather than an exception.
 */
#include "recognizer/engines/deepgram/deepgram_protocol.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "log/gofmt.h"

#include "settings/settings.h"

namespace voxmere::recognizer::deepgram {
namespace {

// Query values are percent-encoded but for the characters that never need it.
std::string encodeQueryValue(std::string_view value) {
    std::string encoded;
    // Unsigned, because std::isalnum is undefined for negative values and the hex form needs 0 to
    // 255. Encoding goes byte by byte: a space becomes %20, a UTF-8 é becomes %C3%A9.
    for (const unsigned char character : value) {
        if (std::isalnum(character) || character == '-' || character == '_' || character == '.' || character == '~') {
            encoded += static_cast<char>(character);
        } else {
            encoded += fmt::format("%{:02X}", character);
        }
    }
    return encoded;
}

// Starts without a separator, which serviceEndpoint supplies. An empty Model or zero Alternatives
// leaves its parameter out altogether.
std::string streamQuery(const settings::DeepgramRecognizer& config) {
    std::string query;
    if (!config.Model.empty()) query += "model=" + encodeQueryValue(config.Model) + "&";
    query += "language=en-US&punctuate=true";
    if (config.Alternatives != 0) query += fmt::format("&alternatives={}", config.Alternatives);
    // The microphone decides where an utterance ends, not the service.
    query += fmt::format("&endpointing=false&encoding=linear16&sample_rate={}&channels=1", settings::AudioSampleRate);
    return query;
}

// The fields of a message without its type, for the log.
std::string fieldsOf(nlohmann::json document) {
    // The document is a copy, so the caller's keeps its type. It must be an object, as erasing by
    // key throws on other kinds.
    document.erase("type");
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A missing field and one of another type both give an empty string, since get would throw on a
// mismatch.
std::string textField(const nlohmann::json& document, const char* name) {
    const auto field = document.find(name);
    return field != document.end() && field->is_string() ? field->get<std::string>() : std::string();
}

bool flag(const nlohmann::json& document, const char* name) {
    const auto field = document.find(name);
    return field != document.end() && field->is_boolean() && field->get<bool>();
}

Results parseResults(const nlohmann::json& document) {
    // Read before the shape checks, so a result without usable alternatives still counts as the
    // answer to a Finalize.
    Results results{.isFinal = flag(document, "is_final"), .fromFinalize = flag(document, "from_finalize")};
    const auto channel = document.find("channel");
    if (channel == document.end() || !channel->is_object()) return results;
    const auto alternatives = channel->find("alternatives");
    if (alternatives == channel->end() || !alternatives->is_array()) return results;
    for (const auto& alternative : *alternatives) {
        if (!alternative.is_object()) continue;
        response candidate{.text = textField(alternative, "transcript")};
        const auto confidence = alternative.find("confidence");
        // Whole numbers such as 1 are accepted too; without a number the confidence keeps its
        // initial value.
        if (confidence != alternative.end() && confidence->is_number()) candidate.confidence = confidence->get<double>();
        results.alternatives.push_back(std::move(candidate));
    }
    return results;
}

}  // namespace

Result<Endpoint> serviceEndpoint(const settings::DeepgramRecognizer& config) {
    const std::string_view url = config.Url.empty() ? defaultServiceUrl : std::string_view(config.Url);
    constexpr std::string_view scheme = "wss://";
    if (!url.starts_with(scheme)) {
        return makeError("the service address {} is not a wss:// address", log::quote(url));
    }
    const std::string_view rest = url.substr(scheme.size());
    // Either character ends the authority; with neither, npos makes the whole rest the authority
    // and the target stays "/".
    const std::size_t pathStart = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, pathStart);
    std::string target = "/";
    if (pathStart != std::string_view::npos) {
        const std::string_view path = rest.substr(pathStart);
        target = path.front() == '/' ? std::string(path) : target + std::string(path);
    }

    Endpoint endpoint{.host = std::string(authority), .port = "443"};
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        endpoint.host = std::string(authority.substr(0, colon));
        endpoint.port = std::string(authority.substr(colon + 1));
        if (endpoint.port.empty() || endpoint.port.find_first_not_of("0123456789") != std::string::npos) {
            return makeError("the service address {} has no valid port", log::quote(url));
        }
    }
    if (endpoint.host.empty() || endpoint.host.find('@') != std::string::npos) {
        return makeError("the service address {} has no valid host", log::quote(url));
    }
    // A query already in the address is kept: "/listen?a=b" continues with "&", plain "/listen"
    // with "?".
    target += target.find('?') == std::string::npos ? "?" : "&";
    endpoint.target = target + streamQuery(config);
    return endpoint;
}

std::string describeConfig(const settings::DeepgramRecognizer& config) {
    // Not even the key's length is shown.
    const std::string_view maskedKey = config.SecretKey.empty() ? "" : "********";
    return fmt::format("{{SecretKey:{} Model:{} Alternatives:{} MinConfidence:{} Url:{}}}", maskedKey, config.Model,
                       config.Alternatives, config.MinConfidence, config.Url);
}

ServiceMessage parseServiceMessage(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which fails the object check
    // below just as an array or a number does.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) return UnhandledEvent{std::string(text)};
    const std::string type = textField(document, "type");
    if (type == "Results") return parseResults(document);
    if (type == "Metadata") return Metadata{fieldsOf(document)};
    if (type == "SpeechStarted") return SpeechStarted{fieldsOf(document)};
    if (type == "UtteranceEnd") return UtteranceEnd{fieldsOf(document)};
    if (type == "Error") return ServiceError{textField(document, "description"), fieldsOf(document)};
    return UnhandledEvent{std::string(text)};
}

std::vector<response> mergeAlternatives(const std::vector<std::vector<response>>& lists) {
    std::vector<response> merged;
    // Counts empty lists too. With no lists at all the loop never runs, so nothing is divided by
    // zero.
    const auto pieces = static_cast<double>(lists.size());
    for (const auto& list : lists) {
        for (std::size_t position = 0; position < list.size(); ++position) {
            const response& piece = list[position];
            if (position < merged.size()) {
                merged[position].confidence += piece.confidence / pieces;
                merged[position].text += " " + piece.text;
            } else {
                // Positions rise from 0, so a new entry lands exactly at its position. Lists {a
                // 0.8, b 0.6} and {c 0.4} give "a c" with 0.4 + 0.2 = 0.6, and "b" with 0.3.
                merged.push_back(response{.confidence = piece.confidence / pieces, .text = piece.text});
            }
        }
    }
    return merged;
}

}  // namespace voxmere::recognizer::deepgram
