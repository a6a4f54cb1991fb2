#pragma once
// The request records that travel between the services, and their type codes. Code 0 is always
// Unspecified and ignored by the receiver.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messaging/channel.h"
#include "messaging/vocabulary.h"

namespace voxmere::settings {
struct RecognitionBias;
}

namespace voxmere::messaging {

enum MasterRequestType : std::int64_t {
    MasterRequestType_Unspecified = 0,
    MasterRequestType_Quit = 1,
    // A service could not start; Text says why. The program stays up in the degraded state.
    MasterRequestType_StartFailure = 2,
};

enum MicrophoneRequestType : std::int64_t {
    MicrophoneRequestType_Unspecified = 0,
    MicrophoneRequestType_MicrophoneOff = 1,
    MicrophoneRequestType_MicrophoneOn = 2,
    MicrophoneRequestType_DynamicSettingsUpdate = 3,
};

enum RecognizerRequestType : std::int64_t {
    RecognizerRequestType_Unspecified = 0,
    RecognizerRequestType_Buffer = 1,
    RecognizerRequestType_BufferFloat32 = 2,
    RecognizerRequestType_BiasUpdate = 3,
    RecognizerRequestType_VocabularyUpdate = 4,
};

enum InterpreterRequestType : std::int64_t {
    InterpreterRequestType_Unspecified = 0,
    InterpreterRequestType_Utterance = 1,
    InterpreterRequestType_MicrophoneClickOff = 2,
    InterpreterRequestType_OpenHelp = 3,
    InterpreterRequestType_ScalingUpdate = 4,
    // Another window has the keyboard focus; FocusedWindow tells which.
    InterpreterRequestType_FocusChange = 5,
    // Settings files changed on disk and have settled; ChangedFiles names them.
    InterpreterRequestType_SettingsFilesChanged = 6,
};

enum UiRequestType : std::int64_t {
    UiRequestType_Unspecified = 0,
    UiRequestType_OpenGuideGrid = 1,
    UiRequestType_OpenGuidePixels = 2,
    UiRequestType_OpenGuideScreen = 3,
    UiRequestType_SelectGuide = 4,
    UiRequestType_CloseGuide = 5,
    UiRequestType_MicrophoneDisable = 6,
    UiRequestType_MicrophoneOff = 7,
    UiRequestType_MicrophoneOn = 8,
    UiRequestType_MicrophonePause = 9,
    UiRequestType_ActiveModeUpdate = 10,
    UiRequestType_UtteranceInfo = 11,
    UiRequestType_UtteranceComplete = 12,
    UiRequestType_ErrorMessageBox = 13,
    UiRequestType_OpenSetup = 14,
};

struct MasterRequest {
    MasterRequestType Type = MasterRequestType_Unspecified;
    std::string Text;
};

struct MicrophoneRequest {
    MicrophoneRequestType Type = MicrophoneRequestType_Unspecified;
};

using BiasList = std::vector<std::shared_ptr<const settings::RecognitionBias>>;

struct RecognizerRequest {
    RecognizerRequestType Type = RecognizerRequestType_Unspecified;
    // 16-bit signed little-endian mono samples; empty marks the end of the utterance.
    std::vector<std::uint8_t> Buffer;
    // Float samples; empty marks the end of the utterance.
    std::vector<float> BufferFloat32;
    // Every bias that applies now; the records belong to the loaded mode tables.
    BiasList ActiveBiases;
    // What can be said now (VocabularyUpdate), sent after each change of modes or states that
    // changes it.
    std::shared_ptr<const SpeechVocabulary> ActiveVocabulary;
};

// The window that has the keyboard focus, as the desktop names it.
struct FocusedWindow {
    // The program's file name without directory (and without ".exe" on Windows).
    std::string Program;
    // The window class: WM_CLASS's class part on X11, the registered class name on Windows.
    std::string WindowClass;
    std::string Title;
    bool operator==(const FocusedWindow&) const = default;
};

struct InterpreterRequest {
    InterpreterRequestType Type = InterpreterRequestType_Unspecified;
    std::string Utterance;
    // The history entry the utterance opened (bus.utterances), for the interpreter's completion
    // of it; 0 when it opened none.
    std::int64_t UtteranceNumber = 0;
    // Display scaling of the primary monitor, 1.0 = 96 dots per inch.
    double Scaling = 0;
    FocusedWindow Focus;
    std::vector<std::string> ChangedFiles;
};

struct UiScreenLabel {
    std::int64_t X = 0;
    std::int64_t Y = 0;
};

// The UI service answers a CloseGuide by putting true into this one-slot channel.
using CloseGuideReply = std::shared_ptr<Channel<bool>>;

struct UiRequest {
    UiRequestType Type = UiRequestType_Unspecified;
    std::int64_t GuideSelection = 0;
    CloseGuideReply CloseGuideChannel;
    std::vector<std::string> ActiveStates;
    std::vector<std::string> ActiveModes;
    std::string Text;
    std::vector<UiScreenLabel> ScreenLabels;
    // For UtteranceInfo and UtteranceComplete: the history entry the text belongs to; 0 for
    // the unnumbered entry (an UtteranceComplete of its own, or the one opened without a number).
    std::int64_t UtteranceNumber = 0;
};

}  // namespace voxmere::messaging
