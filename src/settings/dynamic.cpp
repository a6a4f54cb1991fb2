#include "settings/dynamic.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "log/log.h"
#include "settings/files.h"
#include "settings/settings.h"

namespace voxmere::settings {
namespace {

const re2::RE2& thresholdRegexp() {
    static const re2::RE2 expression("(?m)^microphoneThreshold: [0-9]+");
    return expression;
}

const re2::RE2& gapRegexp() {
    static const re2::RE2 expression("(?m)^utteranceGapMilliseconds: [0-9]+");
    return expression;
}

// The value only, so that a comment after it stays.
const re2::RE2& startAtLoginRegexp() {
    static const re2::RE2 expression("(?m)^startAtLogin:[ \\t]*[A-Za-z]*");
    return expression;
}

// A decimal integer with an optional sign and nothing around it, fitting 64 bits.
std::optional<std::int64_t> parseDecimal(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || text[0] == '-') return std::nullopt;
    }
    if (text.empty() || text == "-") return std::nullopt;
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The texts of one of the two values.
struct Setting {
    const char* label;  // "Threshold" or "Gap"
    const char* what;   // "threshold" or "gap", in log lines
    const char* key;
    const re2::RE2& regexp;
};

// Rewrites the settings file with edit applied to its text; value names the new value in the log.
// A failure is logged here, as the user is only told that the update failed.
template <class Edit>
MaybeError rewriteSettingsFile(std::string_view what, const std::string& value, Edit edit) {
    log::Info("Reading main settings file for {} update: {}", what, settingsFileName);
    Result<std::string> content = readFile(settingsFileName);
    if (!content) {
        log::Info("Error reading settings file {}: {}", settingsFileName, content.error());
        return content.error();
    }
    log::Info("Writing main settings file for {} update: {}", what, value);
    if (MaybeError error = replaceFileContent(settingsFileName, edit(std::move(*content)), LinkHandling::ReplaceTarget)) {
        log::Info("Error writing settings file {}: {}", settingsFileName, *error);
        return error;
    }
    return std::nullopt;
}

// Rewrites the value's line in the settings file.
MaybeError rewriteSettingsFile(const Setting& setting, std::int64_t value) {
    return rewriteSettingsFile(setting.what, std::to_string(value), [&](std::string content) {
        re2::RE2::GlobalReplace(&content, setting.regexp, fmt::format("{}: {}", setting.key, value));
        return content;
    });
}

Result<std::string> store(const Setting& setting, std::int64_t value, std::int64_t& current) {
    if (value == current) return fmt::format("{} unchanged.", setting.label);
    if (rewriteSettingsFile(setting, value)) return makeError("ERROR: {} update failed.", setting.label);
    current = value;
    return fmt::format("{} updated.", setting.label);
}

// The settings file with its startAtLogin line saying enabled, added at the end when missing.
std::string withStartAtLogin(std::string content, bool enabled) {
    const std::string line = fmt::format("startAtLogin: {}", enabled);
    if (re2::RE2::GlobalReplace(&content, startAtLoginRegexp(), line) > 0) return content;
    if (!content.empty() && !content.ends_with('\n')) content += '\n';
    return content + line + '\n';
}

}  // namespace

std::int64_t DynamicSettings::threshold() const {
    std::lock_guard lock(mutex_);
    return threshold_;
}

std::int64_t DynamicSettings::gap() const {
    std::lock_guard lock(mutex_);
    return gap_;
}

bool DynamicSettings::startAtLogin() const {
    std::lock_guard lock(mutex_);
    return startAtLogin_;
}

Result<std::string> DynamicSettings::setThreshold(std::string_view text) {
    static const Setting threshold{"Threshold", "threshold", "microphoneThreshold", thresholdRegexp()};
    std::lock_guard lock(mutex_);
    if (text.empty()) return Error("Threshold is empty");
    const std::optional<std::int64_t> value = parseDecimal(text);
    if (!value) return Error("Threshold is not a number.");
    if (*value <= 0) return Error("Threshold must be positive.");
    return store(threshold, *value, threshold_);
}

Result<std::string> DynamicSettings::setGap(std::string_view text) {
    static const Setting gap{"Gap", "gap", "utteranceGapMilliseconds", gapRegexp()};
    std::lock_guard lock(mutex_);
    if (text.empty()) return Error("Gap is empty");
    const std::optional<std::int64_t> value = parseDecimal(text);
    if (!value) return Error("Gap is not a number.");
    if (*value < 500) return Error("Gap minimum is 500.");
    if (*value > 2000) return Error("Gap maximum is 2000.");
    if (*value % 100 != 0) return Error("Gap must be a multiple of 100.");
    return store(gap, *value, gap_);
}

Result<std::string> DynamicSettings::setStartAtLogin(bool enabled) {
    std::lock_guard lock(mutex_);
    if (enabled == startAtLogin_) return std::string();
    if (rewriteSettingsFile("start at login", fmt::format("{}", enabled),
                            [&](std::string content) { return withStartAtLogin(std::move(content), enabled); })) {
        return Error("ERROR: Start at login update failed.");
    }
    startAtLogin_ = enabled;
    return std::string("Start at login updated.");
}

}  // namespace voxmere::settings
