/*
 * Runs the program's life on the calling thread, from reading the settings to closing the log.
 * Receivers start before those that feed them: the user interface first, the microphone last.
 * Failures come by two paths: a settings error is known before the other services start and skips
 * them, while a StartFailure request arrives during the wait. Both leave the user interface up and
 * the loop waiting for a quit request or an error.
 */
#include "master/master.h"

#include <string>

#include "log/log.h"
#include "messaging/bus.h"

namespace voxmere::master {
namespace {

using namespace messaging;

// A channel whose receiver never started must not make its senders wait for ever.
template <class T>
void dropRequestsTo(Channel<T>& channel, const std::string& service) {
    // The name is captured by value, because the callback runs on later sends, after this call has
    // returned. Without dropping, a channel of the default capacity would take 100 requests and
    // block the sender of the next.
    channel.dropSends([service] { log::Info("Dropped a request to the {}, which is not running", service); });
}

// The channel is touched only when there is no start function; otherwise the started service is
// its reader.
template <class T>
void startService(const StartService& start, Bus& bus, WaitGroup& waitGroup, Channel<T>& requests,
                  const std::string& service) {
    if (start) {
        start(bus, waitGroup);
    } else {
        dropRequestsTo(requests, service);
    }
}

void signalQuit(const StartService& start, Channel<bool>& quit) {
    // Quit channels have capacity 0, so a send waits until the service takes it. Sending to a
    // service that was never started would hang the shutdown here.
    if (start) quit.send(true);
}

// A service that could not start leaves the program up for the user to read why, with the
// microphone off; its requests are dropped from now on.
void enterDegradedState(Bus& bus, const std::string& reason) {
    log::Info("Service failed to start: {}", reason);
    dropRequestsTo(bus.RecognizerChannel, "recognizer");
    // The microphone service is already running on this path, so it has to be told. After a
    // settings error it was never started and needs no such request.
    bus.MicrophoneChannel.send(MicrophoneRequest{.Type = MicrophoneRequestType_MicrophoneOff});
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = reason});
    bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneDisable});
}

// A StartFailure leaves the flag alone, so the loop goes on and the user can still quit. Master
// requests of other types are read and ignored.
void waitForQuitOrError(Bus& bus) {
    bool leave = false;
    Select select;
    select
        .on(bus.ErrorChannel,
            [&](Error error) {
                log::Info("Received error: {}", error);
                leave = true;
            })
        .on(bus.MasterChannel, [&](MasterRequest request) {
            if (request.Type == MasterRequestType_Quit) {
                log::Info("Received quit request");
                leave = true;
            } else if (request.Type == MasterRequestType_StartFailure) {
                enterDegradedState(bus, request.Text);
            }
        });
    while (!leave) select.wait();
}

}  // namespace

void Start(Bus& bus, const Services& services) {
    WaitGroup waitGroup;
    const MaybeError settingsError = services.readSettings();
    if (settingsError) log::Info("Failed to read settings: {}", *settingsError);

    log::Info("Starting the user interface");
    // Started even after a settings error, so that the message box requested below has a reader.
    startService(services.startUi, bus, waitGroup, bus.UiChannel, "user interface");

    const bool servicesStarted = !settingsError;
    if (!servicesStarted) {
        // The user interface may still send to these three, and nobody will read them in this run.
        dropRequestsTo(bus.InterpreterChannel, "interpreter");
        dropRequestsTo(bus.RecognizerChannel, "recognizer");
        dropRequestsTo(bus.MicrophoneChannel, "microphone");
        bus.UiChannel.send(UiRequest{.Type = UiRequestType_ErrorMessageBox, .Text = settingsError->message()});
        bus.UiChannel.send(UiRequest{.Type = UiRequestType_MicrophoneDisable});
    } else {
        log::Info("Starting interpreter");
        startService(services.startInterpreter, bus, waitGroup, bus.InterpreterChannel, "interpreter");
        if (services.startMimic) {
            log::Info("Starting mimic");
            services.startMimic(bus, waitGroup);
        }
        log::Info("Starting recognizer");
        startService(services.startRecognizer, bus, waitGroup, bus.RecognizerChannel, "recognizer");
        log::Info("Starting microphone stream");
        startService(services.startMicrophone, bus, waitGroup, bus.MicrophoneChannel, "microphone");
        log::Info("Ready");
    }

    waitForQuitOrError(bus);

    log::Info("Shutting down services");
    if (servicesStarted) {
        // Mimic goes first because it feeds the interpreter, which must not stop while phrases can
        // still arrive.
        if (services.startMimic && services.quitMimic) {
            log::Info("Quitting mimic");
            services.quitMimic(bus);
        }
        log::Info("Quitting interpreter");
        signalQuit(services.startInterpreter, bus.InterpreterQuitChannel);
        log::Info("Quitting microphone");
        signalQuit(services.startMicrophone, bus.MicrophoneQuitChannel);
        log::Info("Quitting recognizer");
        // Sent only once the microphone has taken its own signal. Taken does not mean finished;
        // the wait group below covers that.
        signalQuit(services.startRecognizer, bus.RecognizerQuitChannel);
    }
    log::Info("Quitting user interface");
    // Outside the condition because the user interface was started on both paths, and last so that
    // it stays up while the others are told to quit.
    signalQuit(services.startUi, bus.UiQuitChannel);
    log::Info("Waiting for services to finish shutdown");
    // Must come before returning: the services use the bus and settings that the caller owns.
    waitGroup.wait();
    log::Info("Done");
    // Comes after the wait, so that lines the services log while ending still reach the file.
    log::Terminate();
}

}  // namespace voxmere::master
