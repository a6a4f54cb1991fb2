#include "settings/biases.h"

namespace voxmere::settings {

Result<std::shared_ptr<const re2::RE2>> compileExpression(const std::string& pattern) {
    re2::RE2::Options options;
    options.set_log_errors(false);
    auto expression = std::make_shared<const re2::RE2>(pattern, options);
    if (!expression->ok()) return makeError("error parsing regexp: {}", expression->error());
    return expression;
}

std::string modeBiasPattern(const std::string& expression) { return "(?i)" + expression; }

std::string commandBiasPattern(const std::string& name) { return "(?i)\\b" + name + "\\b"; }

double commandBiasFactor(double biasFactor) { return biasFactor == 0 ? 1.2 : biasFactor; }

}  // namespace voxmere::settings
