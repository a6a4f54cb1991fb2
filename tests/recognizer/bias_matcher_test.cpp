// The biases matched together give, for every text, exactly the biases that each one's own
// expression finds in it, in list order: command biases, mode biases with case-sensitive options
// beside them, and biases that can never match.

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "recognizer/bias_matcher.h"
#include "settings/biases.h"
#include "settings/settings_data.h"

namespace voxmere::recognizer {
namespace {

// Wraps an expression as a bias. A null expression gives a bias that exists but has a null Reg and
// an empty Expression, which is a different input from a null bias pointer.
std::shared_ptr<const settings::RecognitionBias> bias(std::shared_ptr<const RE2> expression) {
    auto bias = std::make_shared<settings::RecognitionBias>();
    // The pattern must be read before the move below, which leaves expression null.
    bias->Expression = expression ? expression->pattern() : "";
    bias->Factor = 1.5;
    bias->Reg = std::move(expression);
    return bias;
}

// Compiled as the mode files compile them.
std::shared_ptr<const settings::RecognitionBias> loaded(const std::string& pattern) {
    // The result is dereferenced unchecked, so a pattern passed here must compile; the broken one
    // goes through anyCase.
    return bias(*settings::compileExpression(pattern));
}

// Compiled case-insensitively, under other options than the loaded ones.
std::shared_ptr<const settings::RecognitionBias> anyCase(const std::string& pattern) {
    RE2::Options options;
    options.set_case_sensitive(false);
    // A pattern such as "(unclosed" still yields an RE2 object, but one that is not ok and matches
    // nothing. This option keeps RE2 from logging the error.
    options.set_log_errors(false);
    return bias(std::make_shared<const RE2>(pattern, options));
}

// What selection did before: each bias's own expression, one after another.
std::vector<std::size_t> eachOnItsOwn(const messaging::BiasList& biases, const std::string& text) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < biases.size(); ++i) {
        const auto& b = biases[i];
        // A null bias or a null Reg is passed over but keeps its place, so the positions are list
        // indexes in ascending order.
        if (b && b->Reg && RE2::PartialMatch(text, *b->Reg)) positions.push_back(i);
    }
    return positions;
}

messaging::BiasList mixedBiases() {
    messaging::BiasList biases;
    for (const std::string name : {"scroll", "page up", "close tab", "c++", "naïve", "go", "zap | word", "dot."}) {
        biases.push_back(loaded(settings::commandBiasPattern(name)));
    }
    biases.push_back(loaded(settings::modeBiasPattern("^open")));
    biases.push_back(loaded("Window$"));
    biases.push_back(anyCase("down|up"));
    biases.push_back(loaded(""));
    biases.push_back(nullptr);
    biases.push_back(bias(nullptr));
    biases.push_back(anyCase("(unclosed"));
    // Same expression as position 0, here at position 15: a text that matches one must report
    // both.
    biases.push_back(loaded(settings::commandBiasPattern("scroll")));
    // Sixteen biases stand before these, so command i sits at 16 + i: command17 at 33, command299
    // at 315.
    for (int i = 0; i < 300; ++i) {
        biases.push_back(loaded(settings::commandBiasPattern("command" + std::to_string(i))));
    }
    return biases;
}

TEST(BiasMatcherTest, FindsWhatEachBiasFindsOnItsOwn) {
    const messaging::BiasList biases = mixedBiases();
    const BiasMatcher matcher(biases);
    const std::vector<std::string> texts{
        "",
        "scroll down",
        "SCROLL UP",
        "scrolling",
        "unscroll",
        "page up",
        "page  up",
        "open close tab",
        "reopen window",
        "Open Window",
        "close Window",
        "use c++ now",
        "c++",
        "naïve",
        "NAÏVE",
        "naïveté",
        "go",
        "gone",
        "ago go",
        "command17 down three",
        "command170",
        "command299 command0",
        "Command42",
        "command300",
        "scroll\nopen",
        "zap | word",
        "the word",
        "say dot. now",
        "dotx",
        "\xff\xfe not text",
    };
    for (const std::string& text : texts) {
        // Vector equality checks order as well as content, and one matcher serves all texts, so
        // nothing may carry over from one text to the next.
        EXPECT_EQ(matcher.matching(text), eachOnItsOwn(biases, text)) << '"' << text << '"';
    }
}

TEST(BiasMatcherTest, EmptyListAndBrokenBiasesMatchNothing) {
    for (const messaging::BiasList& biases :
         {messaging::BiasList{}, messaging::BiasList{nullptr, bias(nullptr), anyCase("(unclosed")}}) {
        // The text contains the broken pattern literally, so taking it as plain words would show
        // up here.
        EXPECT_TRUE(BiasMatcher(biases).matching("anything (unclosed").empty());
    }
    EXPECT_TRUE(BiasMatcher().matching("anything").empty());
}

}  // namespace
}  // namespace voxmere::recognizer
