#include "master/master.h"

#include <string>

#include "log/log.h"
#include "messaging/channels.h"

namespace voxmere::master {
namespace {

using namespace messaging;

// A channel whose receiver never started must not make its senders wait for ever.
template <class T>
void dropRequestsTo(Channel<T>& channel, const std::string& service) {
    channel.dropSends([service] { log::Info("Dropped a request to the {}, which is not running", service); });
}

template <class T>
void startService(const StartService& start, WaitGroup& waitGroup, Channel<T>& requests,
                  const std::string& service) {
    if (start) {
        start(waitGroup);
    } else {
        dropRequestsTo(requests, service);
    }
}

void signalQuit(const StartService& start, Channel<bool>& quit) {
    if (start) quit.send(true);
}

void waitForQuitOrError() {
    bool leave = false;
    Select select;
    select
        .on(ErrorChannel,
            [&](Error error) {
                log::Info("Received error: {}", error);
                leave = true;
            })
        .on(MasterChannel, [&](MasterRequest request) {
            if (request.Type == MasterRequestType_Quit) {
                log::Info("Received quit request");
                leave = true;
            }
        });
    while (!leave) select.wait();
}

}  // namespace

void Start(const Services& services) {
    WaitGroup waitGroup;
    const MaybeError settingsError = services.readSettings();
    if (settingsError) log::Info("Failed to read settings: {}", *settingsError);

    log::Info("Starting the user interface");
    startService(services.startUi, waitGroup, UiChannel, "user interface");

    const bool servicesStarted = !settingsError;
    if (!servicesStarted) {
        dropRequestsTo(InterpreterChannel, "interpreter");
        dropRequestsTo(RecognizerChannel, "recognizer");
        dropRequestsTo(MicrophoneChannel, "microphone");
        UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = settingsError->message()});
        UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneDisable});
    } else {
        log::Info("Starting interpreter");
        startService(services.startInterpreter, waitGroup, InterpreterChannel, "interpreter");
        log::Info("Starting recognizer");
        startService(services.startRecognizer, waitGroup, RecognizerChannel, "recognizer");
        log::Info("Starting microphone stream");
        startService(services.startMicrophone, waitGroup, MicrophoneChannel, "microphone");
        log::Info("Ready");
    }

    waitForQuitOrError();

    log::Info("Shutting down services");
    if (servicesStarted) {
        log::Info("Quitting interpreter");
        signalQuit(services.startInterpreter, InterpreterQuitChannel);
        log::Info("Quitting microphone");
        signalQuit(services.startMicrophone, MicrophoneQuitChannel);
        log::Info("Quitting recognizer");
        signalQuit(services.startRecognizer, RecognizerQuitChannel);
    }
    log::Info("Quitting user interface");
    signalQuit(services.startUi, UiQuitChannel);
    log::Info("Waiting for services to finish shutdown");
    waitGroup.wait();
    log::Info("Done");
    log::Terminate();
}

}  // namespace voxmere::master
