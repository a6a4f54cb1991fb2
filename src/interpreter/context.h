#pragma once
// What the interpreter works on: the desktop, the bus, the settings and its own state, grouped
// by the part of the interpreter that changes it. The built-in functions and the mode table are
// free functions over one Context; the Interpreter owns it and keeps it to itself.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "error/error.h"
#include "input/input.h"
#include "interpreter/screenshot/screenshot.h"
#include "interpreter/utilities.h"
#include "interpreter/words.h"
#include "messaging/bus.h"
#include "messaging/channel.h"
#include "messaging/requests.h"
#include "messaging/vocabulary.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

// How a reload reads the files again; the real one is the settings loader's.
struct SettingsReader {
    std::function<MaybeError()> readNumberSettings;
    std::function<MaybeError()> readModeFiles;
    // The loader's collected warnings, joined by blank lines; empties its list.
    std::function<std::string()> getErrorMessages;
};

// How a command waits: the whole length, or until the quit signal arrives, and then it answers
// false.
using CommandWait = std::function<bool(messaging::Clock::duration)>;

// The utterance being interpreted and what its history line has collected.
struct Utterance {
    WordList pWords;
    // The history entry it completes (0: the unnumbered one).
    std::int64_t pUtteranceNumber = 0;
    std::string utteranceInfo;
    std::vector<std::string> utteranceInfoArguments;
};

// The states that steer dictation and the text functions, switched by voice.
struct DictationStates {
    bool pAutoSpacing = true;
    bool pAutoUtteranceSpacing = false;
    bool pLowerCase = true;
    bool pCommandsOnly = false;
    std::unordered_set<std::string> pTitleSkip;
    // A capital or lowercase word that ended an upper or lower call, with no letter after it:
    // the next such call starts in that case, so a word-by-word spelling mode can say
    // "capital bravo".
    std::optional<bool> pPendingCapitals;
    std::map<std::string, std::string> bank;
};

using ModeMap = std::map<std::string, settings::ModePtr>;
using CommandTable = std::unordered_map<std::string, std::shared_ptr<const settings::Command>>;

// The loaded modes, the active ones and the command table built from them.
struct ModeState {
    ModeMap allModes;
    ModeMap activeModes;
    ModeMap previousModes;
    CommandTable activeCommands;
    NumberTables numbers;
    messaging::FocusedWindow pFocus;
    // The application modes that are active only because of the focus (a spoken "on" makes such
    // a mode the user's), and all modes the focused window matches. A mode the user switched
    // off stays off until the focus has left its application.
    std::set<std::string> pApplicationModes;
    std::set<std::string> pMatchedApplicationModes;
    // The vocabulary last sent to the recognizer.
    std::shared_ptr<const messaging::SpeechVocabulary> pVocabulary;
};

// What is held down, and auto scroll.
struct Holds {
    std::set<std::string> held;
    // The auto-scroll timer runs while autoScrolling is true.
    messaging::Ticker scrollTicker;
    bool autoScrolling = false;
    std::vector<std::string> scrollArguments;
    // The length of one second of auto-scroll period; tests shorten it.
    messaging::Clock::duration autoScrollSecond = std::chrono::seconds(1);
};

// The mouse guide: the open kind ("grid", "pixels", "screen" or empty), what to do once it has
// closed, and where a drag started.
struct GuideState {
    std::string mouseGuideState;
    std::string pMouseGuideCloseAction;
    std::int64_t pDragStartX = 0;
    std::int64_t pDragStartY = 0;
    std::vector<messaging::UiScreenLabel> pScreenLabels;
    screenshot::Screenshot pScreenshotAnalyzer;
    // How long a close waits for the overlay to be hidden; tests shorten it.
    messaging::Clock::duration guideCloseWait = std::chrono::seconds(3);
    // Draws the pauses between the steps of a drag.
    std::mt19937 dragRandom{std::random_device{}()};
};

struct Context {
    Context(input::Device& device, const settings::SettingsData& settings, SettingsReader reader,
            messaging::Bus& bus);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    input::Device& device;
    const settings::SettingsData& settings;
    SettingsReader reader;
    // Requests arrive on InterpreterChannel and the quit signal on InterpreterQuitChannel.
    messaging::Bus& bus;

    std::int64_t screenSizeX = 0;
    std::int64_t screenSizeY = 0;
    Utterance utterance;
    DictationStates states;
    ModeState modes;
    Holds holds;
    GuideState guide;

    // Set once the quit signal was taken, in the request loop or during a wait of a command;
    // the rest of the utterance is then dropped.
    bool quitReceived = false;
    // The real wait takes the quit signal from the bus; tests record the waits instead.
    CommandWait commandWait;
};

void receiveQuit(Context& context);
// Whether the quit signal has come, taking it when the supervisor is offering it.
bool quitArrived(Context& context);
// Waits as a command does; false (and the quit signal taken) when the program is ending.
bool pause(Context& context, messaging::Clock::duration length);
// Typing and tapping stop once the quit signal has come.
void typeText(Context& context, const std::string& text);
void tapKey(Context& context, const std::string& name, bool withShift = false);

}  // namespace voxmere::interpreter
