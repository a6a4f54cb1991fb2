/*
 * Turns loaded modes into HTML by building trees of mustache data and rendering them through two
 * templates. writeHelpPages drives the work: it parses both templates before it writes a page,
 * renders the index from a list of modes, then renders a page from each mode's own tree. The same
 * modeData tree serves both, so the two templates see the same keys for a mode. The naming
 * functions settle a page's file name, the key that reveals clashes and whether a name is usable
 * at all. A mode's FileName must be filled in before its page is written.
 */
#include "settings/help_pages.h"

#include <kainjow/mustache.hpp>

#include <set>
#include <string_view>

#include <fmt/format.h>

#include "settings/files.h"

namespace voxmere::settings {
namespace {

namespace mustache = kainjow::mustache;

// Must stay above the three file names further down: objects in one source file are initialized in
// the order of their definitions, and those names are built from this one through inHelpDirectory.
const std::string helpDirectory = "help";

std::string inHelpDirectory(const std::string& file) { return fromPath(toPath(helpDirectory) / toPath(file)); }

// An empty vector still gives a list, for which a template section renders nothing.
mustache::data textList(const std::vector<std::string>& items) {
    mustache::data list{mustache::data::type::list};
    for (const std::string& item : items) list.push_back(mustache::data{item});
    return list;
}

// The default format gives the shortest digits that read back as the same double, so 0.1 shows as
// 0.1 without a tail of rounding digits.
std::string number(double value) { return fmt::format("{}", value); }

mustache::data functionData(const Function& function) {
    mustache::data data;
    data.set("Name", function.Name);
    data.set("FixedArguments", textList(function.FixedArguments));
    data.set("UtteranceArguments", fmt::format("{}", function.UtteranceArguments));
    return data;
}

mustache::data commandData(const Command& command) {
    mustache::data data;
    data.set("Name", command.Name);
    data.set("Description", command.Description);
    data.set("BiasFactor", number(command.BiasFactor));
    // Kept as a boolean and not as text, so that a template can use it to switch a section on or
    // off.
    data.set("PseudoCommand", mustache::data{command.PseudoCommand});
    data.set("Alternates", textList(command.Alternates));
    mustache::data functions{mustache::data::type::list};
    for (const Function& function : command.Functions) functions.push_back(functionData(function));
    data.set("Functions", functions);
    data.set("SpaceLeft", mustache::data{command.SpaceLeft});
    data.set("SpaceRight", mustache::data{command.SpaceRight});
    return data;
}

mustache::data modeData(const Mode& mode) {
    mustache::data data;
    data.set("Name", mode.Name);
    // Lets the index link to the mode's page; it is the same value that writeHelpPages uses as the
    // output name.
    data.set("FileName", mode.FileName);
    data.set("Alternates", textList(mode.Alternates));
    data.set("Application", textList(mode.Application));
    data.set("Description", mode.Description);
    mustache::data biases{mustache::data::type::list};
    for (const RecognitionBias& bias : mode.Biases) {
        mustache::data biasData;
        biasData.set("Expression", bias.Expression);
        biasData.set("Factor", number(bias.Factor));
        biases.push_back(biasData);
    }
    data.set("Biases", biases);
    data.set("InitiallyActive", mustache::data{mode.InitiallyActive});
    data.set("Exclusive", mustache::data{mode.Exclusive});
    mustache::data commands{mustache::data::type::list};
    for (const Command& command : mode.Commands) commands.push_back(commandData(command));
    data.set("Commands", commands);
    return data;
}

Result<std::unique_ptr<mustache::mustache>> readTemplate(const std::string& fileName) {
    const Result<std::string> text = readFile(fileName);
    if (!text) return text.error();
    auto parsed = std::make_unique<mustache::mustache>(*text);
    if (!parsed->is_valid()) {
        return makeError("template: {}: {}", fromPath(toPath(fileName).filename()), parsed->error_message());
    }
    // Text templates: descriptions may carry markup on purpose.
    parsed->set_custom_escape([](const std::string& text) { return text; });
    return parsed;
}

// Rendering can fail after a successful parse, so the template's state is checked a second time.
// An error returns before the write, which leaves an earlier page of that name as it was.
MaybeError renderPage(mustache::mustache& page, const mustache::data& data, const std::string& outputName,
                      const std::string& templateName) {
    const std::string text = page.render(data);
    if (!page.is_valid()) {
        return makeError("template: {}: {}", fromPath(toPath(templateName).filename()), page.error_message());
    }
    // A link planted at a page's name is replaced, never written through.
    return replaceFileContent(outputName, text, LinkHandling::ReplaceLink);
}

}  // namespace

const std::string homeTemplateFileName = inHelpDirectory("home-template.html");
const std::string modeTemplateFileName = inHelpDirectory("mode-template.html");
const std::string helpIndexFileName = inHelpDirectory("index.html");

// "Text Edit" gives "Text-Edit.html". A mode named "Text-Edit" gives the same page, which is why
// loading compares keys and not just mode names.
std::string helpFileName(const std::string& modeName) {
    std::string fileName = modeName;
    for (char& character : fileName) {
        if (character == ' ') character = '-';
    }
    return fileName + ".html";
}

// Built on helpFileName so that both follow the same rule for spaces: "Text Edit" and "text-edit"
// share the key "text-edit.html".
std::string helpPageKey(const std::string& modeName) {
    std::string key = helpFileName(modeName);
    // ASCII only: the process locale plays no part.
    for (char& character : key) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return key;
}

bool canNameHelpPage(const std::string& modeName) {
    if (modeName.starts_with('.')) return false;
    for (const char character : modeName) {
        // Without the cast, the bytes of a non-ASCII UTF-8 letter would be negative where char is
        // signed, and such a name would be refused as holding control characters.
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f) return false;
    }
    if (modeName.find_first_of("/\\:<>\"|?*") != std::string::npos) return false;

    // Compares the name as it will look on disk: "Home Template" becomes "home-template" and is
    // refused. The cut cannot go below zero, because helpPageKey ends its result with ".html".
    std::string page = helpPageKey(modeName);
    page.resize(page.size() - std::string_view(".html").size());
    if (page == "index" || page == "home-template" || page == "mode-template") return false;
    // Windows opens a device for these names, whatever follows the first dot.
    const std::string device = page.substr(0, page.find('.'));
    // The names are in lower case because the key is. "CON.notes" is cut to "con" and refused,
    // while "console" has no dot, is compared whole and passes.
    static const std::set<std::string> deviceNames{"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                                   "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                                   "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    return !deviceNames.contains(device);
}

// The pointers must not be null and must stay valid for the call. The first error ends the work,
// and pages written before it stay on disk.
MaybeError writeHelpPages(const std::vector<const Mode*>& modes) {
    Result<std::unique_ptr<mustache::mustache>> homePage = readTemplate(homeTemplateFileName);
    if (!homePage) return homePage.error();
    Result<std::unique_ptr<mustache::mustache>> modePage = readTemplate(modeTemplateFileName);
    if (!modePage) return modePage.error();

    mustache::data home;
    mustache::data modeList{mustache::data::type::list};
    for (const Mode* mode : modes) modeList.push_back(modeData(*mode));
    home.set("Modes", modeList);
    if (MaybeError error = renderPage(**homePage, home, helpIndexFileName, homeTemplateFileName)) return error;

    // Each parsed template is reused here for mode after mode, so the file is read and parsed just
    // once.
    for (const Mode* mode : modes) {
        if (MaybeError error =
                renderPage(**modePage, modeData(*mode), inHelpDirectory(mode->FileName), modeTemplateFileName)) {
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
