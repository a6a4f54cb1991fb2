#pragma once
// The recognizers a settings file may name, listed once: the settings check what the chosen one
// needs, the recognizer package builds it.

#include <array>
#include <optional>
#include <string_view>

namespace voxmere::settings {

enum class RecognizerKind { Vosk, Deepgram, GoogleV1, GoogleV2, WhisperCpp, Pocketsphinx };

struct RecognizerName {
    RecognizerKind kind;
    std::string_view name;  // as the settings file's recognizer value gives it
};

inline constexpr std::array<RecognizerName, 6> recognizerNames{{
    {RecognizerKind::Vosk, "vosk"},
    {RecognizerKind::Deepgram, "deepgram"},
    {RecognizerKind::GoogleV1, "google_v1"},
    {RecognizerKind::GoogleV2, "google_v2"},
    {RecognizerKind::WhisperCpp, "whispercpp"},
    {RecognizerKind::Pocketsphinx, "pocketsphinx"},
}};

constexpr std::string_view recognizerName(RecognizerKind kind) {
    for (const RecognizerName& entry : recognizerNames) {
        if (entry.kind == kind) return entry.name;
    }
    return {};
}

// The recognizer that the name stands for; none for a name that is no recognizer's.
constexpr std::optional<RecognizerKind> recognizerKind(std::string_view name) {
    for (const RecognizerName& entry : recognizerNames) {
        if (entry.name == name) return entry.kind;
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
