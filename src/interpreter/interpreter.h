#pragma once
// The interpreter service: turns each recognised utterance into commands and dictation.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "input/input.h"
#include "interpreter/screenshot/screenshot.h"
#include "interpreter/utilities.h"
#include "interpreter/words.h"
#include "messaging/bus.h"
#include "messaging/channel.h"
#include "error/error.h"
#include "messaging/requests.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

enum argumentType : int {
    argumentType_Unspecified = 0,
    argumentType_AllFixedText = 1,
    argumentType_RequiredText = 2,
    argumentType_RequiredNumber = 3,
    argumentType_OptionalText = 4,
    argumentType_OptionalNumber = 5,
    argumentType_OptionalTrailingText = 6,
};

struct functionArgument {
    std::string Text;
    std::int64_t Integer = 0;
    double Float = 0;
};

struct TypedArguments {
    std::vector<functionArgument> arguments;
    MaybeError error;
};

// How a reload reads the files again; the real one is the settings loader's, reading into the
// record it is given (the one the interpreter runs on).
struct SettingsReader {
    std::function<MaybeError()> readNumberSettings;
    std::function<MaybeError()> readModeFiles;
    // The loader's collected warnings, joined by blank lines; empties its list.
    std::function<std::string()> getErrorMessages;
};
SettingsReader loaderSettingsReader(settings::SettingsData& settings);

class Interpreter;
using function = MaybeError (Interpreter::*)(const settings::Function&);
// Every function a mode file may call, by name.
const std::map<std::string, function>& functionMap();

// All state belongs to the one task that runs the interpreter.
class Interpreter {
public:
    Interpreter(input::Device& device, settings::SettingsData& settings, SettingsReader reader, messaging::Bus& bus);
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Reads the screen size and loads the settings.
    void initialize();
    // The request loop; returns on the quit signal, also when it arrived during a command.
    void run();
    // Handles one request; used by run and by tests.
    void handleRequest(const messaging::InterpreterRequest& request);
    // One auto-scroll tick.
    void handleTick();

    // Interprets one utterance. An exception from inside it ends only this utterance: it is
    // reported as bad input and every hold is let go. The history text completes the entry
    // numbered utteranceNumber (0: the unnumbered one).
    void handleText(const std::string& transcript, std::int64_t utteranceNumber = 0);

    // Part of modes.
    // False when a reload failed or warned, and the interpreter kept what it had.
    bool processSettings(bool reload);
    // The mode or number files were saved: reloads them as the spoken reload does.
    void settingsFilesChanged(const std::vector<std::string>& files);
    MaybeError toggleMode(const std::string& name, bool wantActive);
    void microphoneClickOff();
    // Another window has the focus: the application modes that belong to it come in on top of
    // the user's modes, those of the window before go.
    void focusChanged(const messaging::FocusedWindow& window);
    std::string findMode(const std::string& name) const;
    void updateActiveCommands();
    void updateUiModes();
    // The two halves of updateUiModes: the modes and states to the UI, and what can be said now
    // to the recognizer (only when that changed).
    void sendUiModes();
    void publishVocabulary();
    std::vector<std::string> statesList() const;

    // Argument binding.
    std::vector<std::string> getArguments(const settings::Function& call);
    // As getArguments, but each utterance argument is one key name, which may be said as several
    // words ("f four", "page down"); the key name is what the history records.
    std::vector<std::string> getKeyArguments(const settings::Function& call);
    TypedArguments getTypedArguments(const settings::Function& call, const std::vector<argumentType>& types);

    void releaseAllHolds();

    // The built-in functions.
    MaybeError fnAllCaps(const settings::Function& call);
    MaybeError fnAutoCapitalization(const settings::Function& call);
    MaybeError fnAutoScrollStart(const settings::Function& call);
    MaybeError fnAutoScrollStop(const settings::Function& call);
    MaybeError fnAutoSpacing(const settings::Function& call);
    MaybeError fnAutoUtteranceSpacing(const settings::Function& call);
    MaybeError fnBankCopy(const settings::Function& call);
    MaybeError fnBankPaste(const settings::Function& call);
    MaybeError fnBumpy(const settings::Function& call);
    MaybeError fnCamel(const settings::Function& call);
    MaybeError fnCloseMouseGuide(const settings::Function& call);
    MaybeError fnCommandsOnly(const settings::Function& call);
    MaybeError fnContext(const settings::Function& call);
    MaybeError fnIgnore(const settings::Function& call);
    MaybeError fnKebab(const settings::Function& call);
    MaybeError fnKeyHold(const settings::Function& call);
    MaybeError fnKeyPress(const settings::Function& call);
    MaybeError fnKeyRelease(const settings::Function& call);
    MaybeError fnKeyRepeat(const settings::Function& call);
    MaybeError fnLower(const settings::Function& call);
    MaybeError fnMouseClick(const settings::Function& call);
    MaybeError fnMouseGo(const settings::Function& call);
    MaybeError fnMouseHold(const settings::Function& call);
    MaybeError fnMouseMove(const settings::Function& call);
    MaybeError fnMouseRelease(const settings::Function& call);
    MaybeError fnMouseScroll(const settings::Function& call);
    MaybeError fnNumber(const settings::Function& call);
    MaybeError fnOpenHelp(const settings::Function& call);
    MaybeError fnOpenMouseGuide(const settings::Function& call);
    MaybeError fnOpenSetup(const settings::Function& call);
    MaybeError fnQuit(const settings::Function& call);
    MaybeError fnReloadSettings(const settings::Function& call);
    MaybeError fnSleep(const settings::Function& call);
    MaybeError fnSmash(const settings::Function& call);
    MaybeError fnSnake(const settings::Function& call);
    MaybeError fnTitle(const settings::Function& call);
    MaybeError fnToggleMode(const settings::Function& call);
    MaybeError fnType(const settings::Function& call);
    MaybeError fnUpdateMicrophone(const settings::Function& call);
    MaybeError fnUpdateMouseGuide(const settings::Function& call);
    MaybeError fnUpper(const settings::Function& call);

    // --- state, owned by the interpreter task ---
    input::Device& device;
    settings::SettingsData& settingsData;
    SettingsReader reader;
    // Requests arrive on InterpreterChannel and the quit signal on InterpreterQuitChannel.
    messaging::Bus& bus;

    WordList pWords;
    // The history entry of the utterance being interpreted.
    std::int64_t pUtteranceNumber = 0;
    std::string utteranceInfo;
    std::vector<std::string> utteranceInfoArguments;
    std::int64_t screenSizeX = 0;
    std::int64_t screenSizeY = 0;

    std::map<std::string, settings::ModePtr> allModes;
    std::map<std::string, settings::ModePtr> activeModes;
    std::map<std::string, settings::ModePtr> previousModes;
    std::unordered_map<std::string, std::shared_ptr<const settings::Command>> activeCommands;
    std::unordered_set<std::string> pTitleSkip;
    messaging::FocusedWindow pFocus;
    // The application modes that are active only because of the focus (a spoken "on" makes such
    // a mode the user's), and all modes the focused window matches. A mode the user switched
    // off stays off until the focus has left its application.
    std::set<std::string> pApplicationModes;
    std::set<std::string> pMatchedApplicationModes;
    NumberTables numbers;

    bool pAutoSpacing = true;
    bool pAutoUtteranceSpacing = false;
    bool pLowerCase = true;
    bool pCommandsOnly = false;
    std::set<std::string> held;
    // The vocabulary last sent to the recognizer.
    std::shared_ptr<const messaging::SpeechVocabulary> pVocabulary;
    std::map<std::string, std::string> bank;
    // A capital or lowercase word that ended an upper or lower call, with no letter after it:
    // the next such call starts in that case, so a word-by-word spelling mode can say
    // "capital bravo".
    std::optional<bool> pPendingCapitals;
    double pScaling = 1.0;

    // The auto-scroll timer exists while autoScrolling is true.
    messaging::Ticker scrollTicker;
    bool autoScrolling = false;
    std::vector<std::string> scrollArguments;
    // The length of one second of auto-scroll period; tests shorten it.
    messaging::Clock::duration autoScrollSecond = std::chrono::seconds(1);

    // The mouse guide: the open kind ("grid", "pixels", "screen" or empty) and what to do
    // once it has closed.
    std::string mouseGuideState;
    std::string pMouseGuideCloseAction;
    std::int64_t pDragStartX = 0;
    std::int64_t pDragStartY = 0;
    std::vector<messaging::UiScreenLabel> pScreenLabels;
    screenshot::Screenshot pScreenshotAnalyzer;
    // How long a close waits for the overlay to be hidden; tests shorten it.
    messaging::Clock::duration guideCloseWait = std::chrono::seconds(3);

    // Set once the quit signal was taken, in the request loop or during a wait of a command;
    // the rest of the utterance is then dropped.
    bool quitReceived = false;
    // How a command waits: the whole length, or until the quit signal arrives, and then it
    // returns false. Tests record the waits instead.
    std::function<bool(messaging::Clock::duration)> commandWait;
    // The function being run, named in the report of an exception.
    std::string runningFunction;
    // Draws the pauses between the steps of a drag.
    std::mt19937 dragRandom{std::random_device{}()};

private:
    struct ApplicationModeChange {
        std::vector<std::string> switchedOn;
        std::vector<std::string> switchedOff;
    };
    // Brings the active modes (or, under an exclusive mode, the modes it will restore) in line
    // with the focus; the caller rebuilds the command table.
    ApplicationModeChange applyApplicationModes();
    std::string activeExclusiveMode() const;
    void interpretWords(const std::string& transcript);
    void badInput(const std::string& message);
    // After an exception nothing is known of what the failed work pressed: every hold is let go.
    void releaseHoldsAfterException(const std::string& what);
    // The same for an utterance, which is also reported as bad input.
    void recoverFromException(const std::string& what);
    void receiveQuit();
    bool waitUnlessQuit(messaging::Clock::duration length);
    void smoothDrag(input::Point target);
    void stopAutoScroll();
    MaybeError stateSwitch(const settings::Function& call, bool& state, bool onValue);
    MaybeError caseChange(const settings::Function& call, bool capitals);
    MaybeError joined(const settings::Function& call, const std::string& separator);
    // Whether the quit signal has come, taking it when the supervisor is offering it.
    bool quitArrived();
    // Typing and tapping stop once the quit signal has come.
    void typeText(const std::string& text);
    void tapKey(const std::string& name, bool withShift = false);
};

}  // namespace voxmere::interpreter
