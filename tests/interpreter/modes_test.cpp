/*
 * Checks how interpreter modes are switched, published and reloaded, by calling the interpreter's
 * functions on a shared context and reading what arrives for the UI and the recognizer. The tests
 * work on one set of modes loaded before each of them, unless they replace it and load again. A
 * typical test drains the queues, acts once, then compares the messages sent with the state left
 * in the context. Draining first matters, because messages from an earlier load or toggle would
 * otherwise be taken for the result of the step under test.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "fixture.h"

namespace voxmere::testing {
namespace {

using messaging::UiRequestType_ActiveModeUpdate;
using messaging::UiRequestType_ErrorMessageBox;

// Takes its argument by value, so the caller's list keeps its own order. It is used where the
// order of the names is not part of what is checked.
std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

class Modes : public InterpreterFixture {
protected:
    void SetUp() override {
        // After the name and the commands come whether the mode is active at first, whether it is
        // exclusive, and its alternate names. So "browser" starts active and also answers to "web
        // browser", while "spell" is exclusive, starts inactive and also answers to "letters".
        data.Modes = {
            mode("global", {command("scroll down", {call("mouseScroll", {"down", "three"})})}),
            mode("browser", {command("back", {call("keyPress", {"alt", "left"})})}, true, false, {"web browser"}),
            mode("editor", {command("save", {call("keyPress", {"ctrl", "s"})}), command("Open Mail", {})}),
            mode("spell", {command("alpha", {})}, false, true, {"letters"}),
        };
        startContext();
    }

    // Returns the names in the iteration order of activeModes. The tests compare the result
    // unsorted, so their expected lists are alphabetical and depend on that order.
    std::vector<std::string> active() {
        std::vector<std::string> names;
        for (const auto& [name, m] : context->modes.activeModes) names.push_back(name);
        return names;
    }
};

TEST_F(Modes, FirstLoadActivatesGlobalAndInitialModesAndPublishes) {
    startContext();  // again, to see what the load sends
    EXPECT_EQ(active(), (std::vector<std::string>{"browser", "global"}));
    // startContext() drained the load's messages; load once more by hand to inspect them.
    interpreter::processSettings(*context, false);
    const auto requests = drainUi();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Type, UiRequestType_ActiveModeUpdate);
    EXPECT_EQ(sorted(requests[0].ActiveModes), (std::vector<std::string>{"browser", "global"}));
    EXPECT_EQ(requests[0].ActiveStates, (std::vector<std::string>{"auto-spacing"}));
    // One recognizer message carries a bias entry for each of the two active modes.
    auto bias = recognizer.tryReceive();
    ASSERT_TRUE(bias);
    EXPECT_EQ(bias->ActiveBiases.size(), 2u);
    EXPECT_TRUE(context->modes.activeCommands.contains("back"));
    EXPECT_FALSE(context->modes.activeCommands.contains("save"));
}

TEST_F(Modes, WhatCanBeSaidGoesToTheRecognizerWhenAStateChangesIt) {
    drain();
    // Changing the flag sends nothing by itself; the call to updateUiModes works out the
    // vocabulary and reports the difference.
    context->states.pCommandsOnly = true;
    interpreter::updateUiModes(*context);
    auto update = recognizer.tryReceive();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->Type, messaging::RecognizerRequestType_VocabularyUpdate);
    ASSERT_TRUE(update->ActiveVocabulary);
    EXPECT_FALSE(update->ActiveVocabulary->freeWords);
    // A state change that leaves the vocabulary as it was sends nothing to the recognizer.
    interpreter::updateUiModes(*context);
    EXPECT_FALSE(recognizer.tryReceive());
    EXPECT_FALSE(drainUi().empty());
}

// The steps build on each other, so their order matters. Entering "spell" hides {browser, editor,
// global} and leaving it brings them back. In the last step "browser" is switched on from inside
// "spell": that leaves the exclusive mode and adds browser to the hidden {editor, global}, giving
// all three.
TEST_F(Modes, Toggling) {
    struct Step {
        std::string name;
        bool on;
        // Empty means that the toggle must succeed; otherwise this is the exact message expected.
        std::string error;
        std::vector<std::string> active;
    };
    const std::vector<Step> steps{
        {"editor", true, "", {"browser", "editor", "global"}},
        {"global", false, "cannot toggle the global mode", {"browser", "editor", "global"}},
        {"nothing", true, "unknown mode name: nothing", {"browser", "editor", "global"}},
        {"spell", false, "Exclusive mode is already inactive: spell", {"browser", "editor", "global"}},
        {"letters", true, "", {"spell"}},
        {"spell", true, "already in exclusive mode: spell", {"spell"}},
        {"browser", false, "cannot deactivate other modes while in exclusive mode: browser", {"spell"}},
        {"spell", false, "", {"browser", "editor", "global"}},
        {"web browser", false, "", {"editor", "global"}},
        {"browser", false, "", {"editor", "global"}},
        {"spell", true, "", {"spell"}},
        {"browser", true, "", {"browser", "editor", "global"}},
    };
    for (const Step& step : steps) {
        drain();
        MaybeError error = interpreter::toggleMode(*context, step.name, step.on);
        if (step.error.empty()) {
            EXPECT_FALSE(error) << step.name << ": " << error->message();
            // Every successful toggle publishes modes and biases, even when nothing changed.
            const auto sent = drainUi();
            // Stops the test here when nothing was sent, since back() on an empty list is
            // undefined.
            ASSERT_FALSE(sent.empty()) << step.name;
            EXPECT_EQ(sorted(sent.back().ActiveModes), step.active) << step.name;
            EXPECT_TRUE(recognizer.tryReceive()) << step.name;
        } else {
            ASSERT_TRUE(error) << step.name;
            EXPECT_EQ(error->message(), step.error);
            // A refused toggle must be silent on both channels and, as the check after this branch
            // shows, leave the active modes as they were.
            EXPECT_TRUE(drainUi().empty()) << step.name;
            EXPECT_FALSE(recognizer.tryReceive()) << step.name;
        }
        EXPECT_EQ(active(), step.active) << step.name;
    }
}

TEST_F(Modes, MicrophoneClickOffLeavesTheExclusiveMode) {
    // With no exclusive mode active the click has nothing to leave, so the UI hears nothing.
    interpreter::microphoneClickOff(*context);
    EXPECT_TRUE(drainUi().empty());
    ASSERT_FALSE(interpreter::toggleMode(*context, "spell", true));
    interpreter::microphoneClickOff(*context);
    EXPECT_EQ(active(), (std::vector<std::string>{"browser", "global"}));
}

// Here "spell" is active from the load, beside "global", and was not entered by a toggle. No
// earlier set of modes was put aside, so leaving it restores an empty one, and even "global" is
// gone.
TEST_F(Modes, InitiallyActiveExclusiveModeLeavesNothingWhenLeft) {
    data.Modes = {mode("global", {}), mode("spell", {}, true, true)};
    startContext();
    EXPECT_EQ(active(), (std::vector<std::string>{"global", "spell"}));
    ASSERT_FALSE(interpreter::toggleMode(*context, "spell", false));
    EXPECT_TRUE(active().empty());
}

// "scroll down" counts twice because two active modes hold it, and "top" because its alternate
// repeats its own name. The active commands still hold one entry for each phrase, hence a size of
// 2.
TEST_F(Modes, DuplicatesAreCountedAndReported) {
    data.Modes = {mode("global", {command("scroll down", {})}),
                  mode("browser", {command("scroll down", {}), command("top", {}, {"top"})}, true)};
    startContext();
    interpreter::processSettings(*context, false);
    std::string box;
    for (const auto& request : drainUi()) {
        if (request.Type == UiRequestType_ErrorMessageBox) box = request.Text;
    }
    EXPECT_TRUE(box.starts_with("One or more duplicate commands have become active."));
    EXPECT_NE(box.find("occurrences: \n\n"), std::string::npos);
    EXPECT_NE(box.find("scroll down: 2\n"), std::string::npos);
    EXPECT_NE(box.find("top: 2\n"), std::string::npos);
    EXPECT_EQ(context->modes.activeCommands.size(), 2u);
}

// The command "Open Mail" is active, yet saying it types the text in lower case instead of running
// the command.
TEST_F(Modes, UpperCaseNamesAreNeverMatched) {
    start();
    ASSERT_FALSE(interpreter->toggleMode("editor", true));
    drain();
    interpreter->handleText("Open Mail");
    EXPECT_EQ(device.typed, "open mail");
}

TEST_F(Modes, ReloadWithWarningKeepsEverything) {
    ASSERT_FALSE(interpreter::toggleMode(*context, "editor", true));
    context->states.pCommandsOnly = true;
    // The reload would drop "editor" if it were applied, so finding "save" afterwards proves that
    // the old modes stayed.
    reloadModes = {mode("global", {})};
    warnings = "modes/bad.yaml: could not parse";
    drain();
    interpreter::processSettings(*context, true);
    const auto requests = drainUi();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Type, UiRequestType_ErrorMessageBox);
    EXPECT_EQ(requests[0].Text, "modes/bad.yaml: could not parse");
    EXPECT_TRUE(context->modes.activeCommands.contains("save"));
    EXPECT_TRUE(context->states.pCommandsOnly);
}

TEST_F(Modes, ReloadFailuresKeepEverything) {
    readNumbersError = Error("bad numbers");
    interpreter::processSettings(*context, true);
    auto requests = drainUi();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Text, "Could not read number settings file: bad numbers");
    // Clearing the first error lets the second reload get as far as the mode files, so each
    // message is tied to its own cause.
    readNumbersError.reset();
    readModesError = Error("no modes");
    interpreter::processSettings(*context, true);
    requests = drainUi();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Text, "Could not read mode files: no modes");
    EXPECT_TRUE(context->modes.activeCommands.contains("back"));
}

TEST_F(Modes, SuccessfulReloadReturnsToInitialModesAndKeepsOldRecordsAlive) {
    ASSERT_FALSE(interpreter::toggleMode(*context, "spell", true));
    // Shares ownership of the record, as a command still in use during a reload would. The name
    // read at the end shows that replacing the active commands does not destroy it.
    const std::shared_ptr<const settings::Command> old = context->modes.activeCommands.at("alpha");
    reloadModes = {mode("global", {command("fresh", {})})};
    interpreter::processSettings(*context, true);
    EXPECT_EQ(active(), (std::vector<std::string>{"global"}));
    // The reload began inside "spell", so the modes put aside on entering it must be forgotten
    // too; otherwise a later exit could bring back modes from the old settings.
    EXPECT_TRUE(context->modes.previousModes.empty());
    EXPECT_TRUE(context->modes.activeCommands.contains("fresh"));
    EXPECT_EQ(old->Name, "alpha");
}

TEST_F(Modes, StatesListOrder) {
    context->states.pAutoUtteranceSpacing = true;
    // Auto-capitalization is listed when lower-casing is off, so this flag appears in the list
    // inverted.
    context->states.pLowerCase = false;
    context->states.pCommandsOnly = true;
    context->holds.autoScrolling = true;
    context->holds.held = {"shift", "mouse"};
    const auto states = interpreter::statesList(*context);
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 5),
              (std::vector<std::string>{"auto-spacing", "auto-utterance-spacing", "auto-capitalization", "commands-only",
                                        "auto-scrolling"}));
    // Held keys follow the five fixed states. Their order among themselves is left open, so they
    // are sorted before comparing.
    EXPECT_EQ(sorted({states[5], states[6]}), (std::vector<std::string>{"HOLD-mouse", "HOLD-shift"}));
    context->holds.autoScrolling = false;
}

}  // namespace
}  // namespace voxmere::testing
