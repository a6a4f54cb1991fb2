#include "recognizer/command_end.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace voxmere::recognizer {
namespace {

// The words lowered and joined by single spaces, as the interpreter compares them.
std::string normalized(std::string_view text) {
    std::string out;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\r\n", position);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (!out.empty()) out += ' ';
        for (char c : text.substr(start, end - start)) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        position = end;
    }
    return out;
}

}  // namespace

bool commandEndsUtterance(std::string_view partial, const messaging::SpeechVocabulary& vocabulary) {
    const std::string words = normalized(partial);
    if (words.empty()) return false;
    const std::string longer = words + ' ';
    bool complete = false;
    for (const messaging::SpokenCommand& command : vocabulary.commands) {
        const std::string phrase = normalized(command.phrase);
        if (phrase == words) {
            if (command.maxArguments > 0 || !command.arguments.empty()) return false;
            complete = true;
        } else if (phrase.starts_with(longer)) {
            return false;
        }
    }
    return complete;
}

void CommandEndWatch::setVocabulary(const messaging::SpeechVocabulary& vocabulary) {
    vocabulary_ = std::make_shared<const messaging::SpeechVocabulary>(vocabulary);
}

std::optional<messaging::CommandHeard> CommandEndWatch::bufferFed(std::string_view partial) {
    ++buffers_;
    if (!wanted() || !commandEndsUtterance(partial, *vocabulary_)) return std::nullopt;
    return messaging::CommandHeard{.utterance = utterance_, .buffers = buffers_};
}

void CommandEndWatch::utteranceEnded() {
    ++utterance_;
    buffers_ = 0;
}

}  // namespace voxmere::recognizer
