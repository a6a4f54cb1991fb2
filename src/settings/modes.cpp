/*
 * Loads the mode files into shared Mode records, in steps whose order matters: decode and filter
 * the files, name and write the help pages, then compile the biases. Trouble confined to one
 * file's YAML, a mode's name or its own biases becomes a warning, held in a list under a mutex
 * until GetErrorMessages takes it. An unreadable file, a missing global mode, a failed help page
 * or an illegal command bias ends the load with an error. ReadModeFiles hands the records over as
 * pointers to const once that work has ended.
 */
#include "settings/modes.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "log/log.h"
#include "settings/biases.h"
#include "settings/files.h"
#include "settings/help_pages.h"
#include "settings/settings.h"
#include "settings/yaml_decode.h"

namespace voxmere::settings {
namespace {

// Held wherever errorMessages is touched: while addWarning appends and while GetErrorMessages
// joins and clears.
std::mutex errorMessagesMutex;
std::vector<std::string> errorMessages;

void addWarning(const std::string& message) {
    {
        // The inner block releases the lock before the log call, so no one waits for the list
        // while a log line is written.
        std::lock_guard lock(errorMessagesMutex);
        errorMessages.push_back(message);
    }
    // The message goes in as an argument, because braces in a mode name or an expression would
    // otherwise be taken for format fields.
    log::Info("{}", message);
}

// The mode files of config/modes/ in byte order of the full name; a missing directory holds no
// files.
std::vector<std::string> modeFileNames() {
    std::vector<std::string> names;
    std::error_code code;
    for (std::filesystem::directory_iterator entry(toPath(modeFilesDirectory), code), end; !code && entry != end;
         entry.increment(code)) {
        const std::string fileName = fromPath(entry->path().filename());
        if (isModeFileName(fileName)) names.push_back(fromPath(toPath(modeFilesDirectory) / toPath(fileName)));
    }
    // Directory order is unspecified. Sorting makes each load run in the same order, which decides
    // which of two clashing modes takeHelpPage keeps.
    std::sort(names.begin(), names.end());
    return names;
}

// Compiles the mode's own biases; one illegal expression drops them all, with a warning.
void compileModeBiases(Mode& mode) {
    for (RecognitionBias& bias : mode.Biases) {
        Result<std::shared_ptr<const re2::RE2>> compiled = compileExpression(modeBiasPattern(bias.Expression));
        if (!compiled) {
            addWarning(fmt::format("Bias expression {} from mode {} is not a legal regular expression: {}",
                                   log::quote(bias.Expression), log::quote(mode.Name), compiled.error()));
            // Clearing ends the life of the element that the loop refers to, so the warning is
            // built first and the return must follow at once.
            mode.Biases.clear();
            return;
        }
        bias.Reg = std::move(*compiled);
    }
}

// Stricter than compileModeBiases: an illegal pattern here is an error that ends the whole load.
// The bias is built aside and moved in once compiled, so a command never holds a half-filled one.
MaybeError compileCommandBiases(Mode& mode) {
    for (Command& command : mode.Commands) {
        const std::string pattern = commandBiasPattern(command.Name);
        RecognitionBias bias{.Expression = pattern, .Factor = commandBiasFactor(command.BiasFactor)};
        Result<std::shared_ptr<const re2::RE2>> compiled = compileExpression(pattern);
        if (!compiled) {
            return makeError("Bias {} for command {} not legal regular expression: {}", log::quote(pattern),
                             log::quote(command.Name), compiled.error());
        }
        bias.Reg = std::move(*compiled);
        command.Bias = std::move(bias);
    }
    return std::nullopt;
}

// The mode that first took a help page, by its page's key.
struct PageOwner {
    std::string modeName;
    std::string fileName;
};

// A second mode of the same name would replace the first in every table, and one with the same
// help page would overwrite the first one's page: the one loaded later is refused.
bool takeHelpPage(std::map<std::string, PageOwner>& owners, const Mode& mode, const std::string& fileName) {
    // try_emplace inserts only when the key is new; otherwise it leaves the map alone and returns
    // the earlier owner. "Text Edit" followed by "text-edit" meets the same key under different
    // names and gets the second warning, while two modes named "edit" get the first.
    const auto [owner, taken] = owners.try_emplace(helpPageKey(mode.Name), PageOwner{mode.Name, fileName});
    if (taken) return true;
    if (owner->second.modeName == mode.Name) {
        addWarning(fmt::format("Mode name {} in mode file {} is already the name of the mode in mode file {}; the "
                               "mode is skipped.",
                               log::quote(mode.Name), fileName, owner->second.fileName));
    } else {
        addWarning(fmt::format("Mode name {} in mode file {} would share the help page {} of mode {} in mode file "
                               "{}; the mode is skipped.",
                               log::quote(mode.Name), fileName, helpFileName(mode.Name),
                               log::quote(owner->second.modeName), owner->second.fileName));
    }
    return false;
}

// The caller's list grows as files are accepted, so after an error it holds the modes taken so
// far.
MaybeError loadModes(std::vector<std::shared_ptr<Mode>>& modes) {
    bool foundGlobal = false;
    std::map<std::string, PageOwner> pageOwners;
    for (const std::string& fileName : modeFileNames()) {
        log::Info("Reading mode file: {}", fileName);
        const Result<std::string> text = readFile(fileName);
        if (!text) return makeError("Could not read mode file {}: {}.", fileName, text.error());
        Result<Mode> decoded = decodeYaml<Mode>(*text);
        if (!decoded) {
            addWarning(fmt::format("Mode file {} is not valid YAML: {}.", fileName, decoded.error()));
            continue;
        }
        auto mode = std::make_shared<Mode>(std::move(*decoded));
        // Must come before takeHelpPage, so that a mode refused for its name does not claim a page
        // that a later mode could use.
        if (!canNameHelpPage(mode->Name)) {
            addWarning(fmt::format("Mode name {} in mode file {} cannot name a help page; the mode is skipped.",
                                   log::quote(mode->Name), fileName));
            continue;
        }
        if (!takeHelpPage(pageOwners, *mode, fileName)) continue;
        // Set only after both checks, so a skipped mode does not count. The comparison is exact:
        // "Global" does not satisfy it.
        if (mode->Name == "global") foundGlobal = true;
        modes.push_back(std::move(mode));
    }
    if (!foundGlobal) return makeError("Mode file missing for global mode");

    // Has to run before writeHelpPages, which takes the output names from FileName.
    for (const auto& mode : modes) mode->FileName = helpFileName(mode->Name);

    // Plain pointers are enough here, since the shared pointers in modes keep the records alive
    // during the call.
    std::vector<const Mode*> pages;
    for (const auto& mode : modes) pages.push_back(mode.get());
    if (MaybeError error = writeHelpPages(pages)) return error;

    for (const auto& mode : modes) {
        compileModeBiases(*mode);
        if (MaybeError error = compileCommandBiases(*mode)) return error;
    }
    return std::nullopt;
}

}  // namespace

// The ending is compared by case, so "keys.YAML" is not a mode file.
bool isModeFileName(std::string_view fileName) {
    return fileName.ends_with(".yaml") && !fileName.starts_with('.');
}

MaybeError ReadModeFiles(SettingsData& settings) {
    // Emptied before loading, so a failed load does not leave modes of an earlier one in this
    // object.
    settings.Modes.clear();
    std::vector<std::shared_ptr<Mode>> modes;
    const MaybeError error = loadModes(modes);
    // Published only once nothing changes them any more; after a failure they stand as far as
    // the load got, and callers keep the tables of the previous load.
    for (auto& mode : modes) settings.Modes.push_back(std::move(mode));
    return error;
}

// Each warning is handed out once: a second call returns only what was added since, or an empty
// string.
std::string GetErrorMessages() {
    std::lock_guard lock(errorMessagesMutex);
    std::string joined;
    for (const std::string& message : errorMessages) {
        if (!joined.empty()) joined += "\n\n";
        joined += message;
    }
    errorMessages.clear();
    return joined;
}

}  // namespace voxmere::settings
