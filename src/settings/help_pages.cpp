#include "settings/help_pages.h"

#include <kainjow/mustache.hpp>

#include <fmt/format.h>

#include "settings/files.h"

namespace voxmere::settings {
namespace {

namespace mustache = kainjow::mustache;

const std::string helpDirectory = "help";

std::string inHelpDirectory(const std::string& file) { return fromPath(toPath(helpDirectory) / toPath(file)); }

mustache::data textList(const std::vector<std::string>& items) {
    mustache::data list{mustache::data::type::list};
    for (const std::string& item : items) list.push_back(mustache::data{item});
    return list;
}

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
    data.set("FileName", mode.FileName);
    data.set("Alternates", textList(mode.Alternates));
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

MaybeError readTemplate(const std::string& fileName, std::unique_ptr<mustache::mustache>& parsed) {
    std::string text;
    if (MaybeError error = readFile(fileName, text)) return error;
    parsed = std::make_unique<mustache::mustache>(text);
    if (!parsed->is_valid()) {
        return makeError("template: {}: {}", fromPath(toPath(fileName).filename()), parsed->error_message());
    }
    // Text templates: descriptions may carry markup on purpose.
    parsed->set_custom_escape([](const std::string& text) { return text; });
    return std::nullopt;
}

MaybeError renderPage(mustache::mustache& page, const mustache::data& data, const std::string& outputName,
                      const std::string& templateName) {
    const std::string text = page.render(data);
    if (!page.is_valid()) {
        return makeError("template: {}: {}", fromPath(toPath(templateName).filename()), page.error_message());
    }
    return writeFile(outputName, text);
}

}  // namespace

const std::string homeTemplateFileName = inHelpDirectory("home-template.html");
const std::string modeTemplateFileName = inHelpDirectory("mode-template.html");
const std::string helpIndexFileName = inHelpDirectory("index.html");

std::string helpFileName(const std::string& modeName) {
    std::string fileName = modeName;
    for (char& character : fileName) {
        if (character == ' ') character = '-';
    }
    return fileName + ".html";
}

bool nameLeavesHelpDirectory(const std::string& modeName) {
    if (modeName.find_first_of("/\\") != std::string::npos) return true;
    // With no separator left, the only way up is a name that is ".." itself.
    return modeName == "..";
}

MaybeError writeHelpPages(const std::vector<const Mode*>& modes) {
    std::unique_ptr<mustache::mustache> homePage;
    std::unique_ptr<mustache::mustache> modePage;
    if (MaybeError error = readTemplate(homeTemplateFileName, homePage)) return error;
    if (MaybeError error = readTemplate(modeTemplateFileName, modePage)) return error;

    mustache::data home;
    mustache::data modeList{mustache::data::type::list};
    for (const Mode* mode : modes) modeList.push_back(modeData(*mode));
    home.set("Modes", modeList);
    if (MaybeError error = renderPage(*homePage, home, helpIndexFileName, homeTemplateFileName)) return error;

    for (const Mode* mode : modes) {
        if (MaybeError error =
                renderPage(*modePage, modeData(*mode), inHelpDirectory(mode->FileName), modeTemplateFileName)) {
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace voxmere::settings
