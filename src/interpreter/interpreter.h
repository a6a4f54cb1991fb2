#pragma once
// The interpreter service: turns each recognised utterance into commands and dictation.

#include <cstdint>
#include <string>
#include <vector>

#include "error/error.h"
#include "input/input.h"
#include "interpreter/context.h"
#include "interpreter/screenshot/screenshot.h"
#include "messaging/bus.h"
#include "messaging/channel.h"
#include "messaging/requests.h"
#include "settings/settings_data.h"

namespace voxmere::interpreter {

SettingsReader loaderSettingsReader(settings::SettingsData& settings);

// All state belongs to the one task that runs the interpreter, and only the interpreter reaches
// it: what it did shows on the desktop, on the bus and in the few answers below.
class Interpreter {
public:
    Interpreter(input::Device& device, const settings::SettingsData& settings, SettingsReader reader,
                messaging::Bus& bus);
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

    // False when a reload failed or warned, and the interpreter kept what it had.
    bool processSettings(bool reload);
    // The mode or number files were saved: reloads them as the spoken reload does.
    void settingsFilesChanged(const std::vector<std::string>& files);
    [[nodiscard]] MaybeError toggleMode(const std::string& name, bool wantActive);
    void microphoneClickOff();
    // Another window has the focus: the application modes that belong to it come in on top of
    // the user's modes, those of the window before go.
    void focusChanged(const messaging::FocusedWindow& window);
    void updateActiveCommands();

    // What the modes and states are now.
    std::string findMode(const std::string& name) const;
    std::vector<std::string> statesList() const;
    std::vector<std::string> activeModeNames() const;
    bool isActivePhrase(const std::string& phrase) const;
    // Whether the quit signal was taken, in the request loop or during a wait of a command.
    bool quitReceived() const { return context_.quitReceived; }

    // What the desktop and the clock are: the screen capture behind the screen guide, how a
    // command waits, and the lengths that tests shorten.
    void setScreenshotAnalyzer(screenshot::Screenshot analyzer);
    void setCommandWait(CommandWait wait);
    void setAutoScrollSecond(messaging::Clock::duration length);
    void setGuideCloseWait(messaging::Clock::duration length);

private:
    void interpretWords(const std::string& transcript);
    void badInput(const std::string& message);
    // After an exception nothing is known of what the failed work pressed: every hold is let go.
    void releaseHoldsAfterException(const std::string& what);
    // The same for an utterance, which is also reported as bad input.
    void recoverFromException(const std::string& what);

    Context context_;
    // The function being run, named in the report of an exception.
    std::string runningFunction_;
};

}  // namespace voxmere::interpreter
