#include "settings/biases.h"

namespace voxmere::settings {
namespace {

bool isWordCharacter(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
           (character >= 'A' && character <= 'Z') || character == '_';
}

// Whole words: no word character may touch the phrase. Where the phrase's own edge is a word
// character a word boundary says that; beside a punctuation edge ("dot.") a boundary would
// demand the opposite, so the neighbour itself is tested.
std::string wordEdgeBefore(const std::string& phrase) {
    return phrase.empty() || isWordCharacter(phrase.front()) ? "\\b" : "(?:^|\\W)";
}

std::string wordEdgeAfter(const std::string& phrase) {
    return phrase.empty() || isWordCharacter(phrase.back()) ? "\\b" : "(?:\\W|$)";
}

}  // namespace

Result<std::shared_ptr<const re2::RE2>> compileExpression(const std::string& pattern) {
    re2::RE2::Options options;
    options.set_log_errors(false);
    auto expression = std::make_shared<const re2::RE2>(pattern, options);
    if (!expression->ok()) return makeError("error parsing regexp: {}", expression->error());
    return expression;
}

std::string modeBiasPattern(const std::string& expression) { return "(?i)" + expression; }

std::string commandBiasPattern(const std::string& name) {
    return "(?i)" + wordEdgeBefore(name) + re2::RE2::QuoteMeta(name) + wordEdgeAfter(name);
}

double commandBiasFactor(double biasFactor) { return biasFactor == 0 ? 1.2 : biasFactor; }

}  // namespace voxmere::settings
