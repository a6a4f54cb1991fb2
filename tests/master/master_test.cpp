/*
 * Runs the supervisor's Start against a real Bus and fake services, and checks which services it
 * starts, what it tells the UI and in which order it sends the quit signals. Start returns after
 * the shutdown, so a test either queues its requests beforehand and calls Start directly, or runs
 * Start on a thread of its own and talks to it through the bus. One fake task plays all services,
 * which makes the order of the quit signals observable.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "master/master.h"
#include "messaging/bus.h"

namespace voxmere::master {
namespace {

using namespace messaging;

// Stands in for all services: one task that takes the quit signals in the order the supervisor
// sends them, and the UI's requests.
class FakeServices {
public:
    // The task uses the bus and the vectors, so it must be joined before they are destroyed. Where
    // no UI was started there is no thread to join.
    ~FakeServices() {
        if (task_.joinable()) task_.join();
    }

    // The starters capture this, so the fake must outlive the Start call that uses them.
    Services services(MaybeError settingsError) {
        Services s;
        s.readSettings = [settingsError] { return settingsError; };
        s.startUi = starter("ui");
        s.startInterpreter = starter("interpreter");
        s.startRecognizer = starter("recognizer");
        s.startMicrophone = starter("microphone");
        return s;
    }

    Bus bus;
    std::vector<std::string> started, quitOrder;
    std::vector<UiRequest> uiRequests;
    // One record per UI request taken, for tests that must wait until the UI heard from the
    // supervisor.
    Channel<int> uiRequestTaken{100};

private:
    // Every started service is added to the wait group, but only the UI's start creates a thread.
    // That thread answers for the others too, so the fake works only when the UI is among the
    // services started.
    StartService starter(const std::string& name) {
        return [this, name](Bus&, WaitGroup& waitGroup) {
            started.push_back(name);
            waitGroup.add();
            ++running_;
            if (name == "ui") task_ = std::thread([this, &waitGroup] { run(waitGroup); });
        };
    }

    void run(WaitGroup& waitGroup) {
        Select select;
        // The quit channels have no buffer, so the supervisor's send completes when this task
        // takes it; the order of the handlers is therefore the order of the sends.
        select.on(bus.InterpreterQuitChannel, [&](bool) { quitOrder.push_back("interpreter"); })
            .on(bus.MicrophoneQuitChannel, [&](bool) { quitOrder.push_back("microphone"); })
            .on(bus.RecognizerQuitChannel, [&](bool) { quitOrder.push_back("recognizer"); })
            .on(bus.UiQuitChannel, [&](bool) { quitOrder.push_back("ui"); })
            .on(bus.UiChannel, [&](UiRequest request) {
                // The request is stored before the record is sent, so a test that has received two
                // records finds both requests in uiRequests.
                uiRequests.push_back(std::move(request));
                uiRequestTaken.send(1);
            });
        while (quitOrder.empty() || quitOrder.back() != "ui") select.wait();
        while (auto request = bus.UiChannel.tryReceive()) uiRequests.push_back(std::move(*request));
        // One done for each add made by the starters: four in a full start, one when only the UI
        // runs. Too few would leave a waiter on the group hanging.
        for (int i = 0; i < running_; ++i) waitGroup.done();
    }

    std::thread task_;
    int running_ = 0;
};

TEST(Supervisor, StartsInOrderAndStopsInTheShutdownOrder) {
    FakeServices fake;
    // The master channel holds 100 requests, so both sends return although no supervisor is
    // running yet. The unspecified request comes first and must not disturb the shutdown that
    // follows.
    fake.bus.MasterChannel.send(MasterRequest{MasterRequestType_Unspecified});
    fake.bus.MasterChannel.send(MasterRequest{MasterRequestType_Quit});
    Start(fake.bus, fake.services(std::nullopt));
    EXPECT_EQ(fake.started, (std::vector<std::string>{"ui", "interpreter", "recognizer", "microphone"}));
    EXPECT_EQ(fake.quitOrder, (std::vector<std::string>{"interpreter", "microphone", "recognizer", "ui"}));
    EXPECT_TRUE(fake.uiRequests.empty());
}

TEST(Supervisor, SettingsFailureStartsOnlyTheUiAndTellsItTwice) {
    FakeServices fake;
    fake.bus.MasterChannel.send(MasterRequest{MasterRequestType_Quit});
    Start(fake.bus, fake.services(Error("Could not find settings file")));
    EXPECT_EQ(fake.started, (std::vector<std::string>{"ui"}));
    // Services that were not started must get no quit signal: their quit channels are unbuffered,
    // and a send with no taker would wait.
    EXPECT_EQ(fake.quitOrder, (std::vector<std::string>{"ui"}));
    ASSERT_EQ(fake.uiRequests.size(), 2u);
    EXPECT_EQ(fake.uiRequests[0].Type, UiRequestType_ErrorMessageBox);
    EXPECT_EQ(fake.uiRequests[0].Text, "Could not find settings file");
    EXPECT_EQ(fake.uiRequests[1].Type, UiRequestType_MicrophoneDisable);
}

TEST(Supervisor, InTheDegradedStateRequestsToStoppedServicesNeverBlock) {
    FakeServices fake;
    // Start needs its own thread here, because the test has to send requests while the supervisor
    // is running.
    std::thread supervisor([&] { Start(fake.bus, fake.services(Error("bad settings"))); });
    // Both UI requests taken: the supervisor has reached the degraded state.
    fake.uiRequestTaken.receive();
    fake.uiRequestTaken.receive();
    // Far more than the channels hold: each send must return at once.
    for (int i = 0; i < 250; ++i) {
        fake.bus.InterpreterChannel.send(InterpreterRequest{InterpreterRequestType_OpenHelp});
        fake.bus.MicrophoneChannel.send(MicrophoneRequest{MicrophoneRequestType_DynamicSettingsUpdate});
    }
    // The size is zero, not 100: the requests were dropped rather than queued up to the channel's
    // limit.
    EXPECT_EQ(fake.bus.InterpreterChannel.size(), 0u);
    fake.bus.MasterChannel.send(MasterRequest{MasterRequestType_Quit});
    supervisor.join();
    EXPECT_EQ(fake.quitOrder, (std::vector<std::string>{"ui"}));
}

TEST(Supervisor, ARecognizerThatCannotStartLeavesTheProgramUpWithTheErrorShownAndTheMicrophoneOff) {
    FakeServices fake;
    std::thread supervisor([&] { Start(fake.bus, fake.services(std::nullopt)); });
    fake.bus.MasterChannel.send(MasterRequest{.Type = MasterRequestType_StartFailure,
                                              .Text = "Recognizer: error creating model: no model"});
    fake.uiRequestTaken.receive();
    fake.uiRequestTaken.receive();
    ASSERT_EQ(fake.uiRequests.size(), 2u);
    EXPECT_EQ(fake.uiRequests[0].Type, UiRequestType_ErrorMessageBox);
    EXPECT_EQ(fake.uiRequests[0].Text, "Recognizer: error creating model: no model");
    EXPECT_EQ(fake.uiRequests[1].Type, UiRequestType_MicrophoneDisable);
    // tryReceive does not wait, so the switch-off must be queued by the time the second UI request
    // has been taken. The fake does not read this channel, so the request is still there.
    auto microphone = fake.bus.MicrophoneChannel.tryReceive();
    ASSERT_TRUE(microphone);
    EXPECT_EQ(microphone->Type, MicrophoneRequestType_MicrophoneOff);
    // Still running: nothing was stopped. The recognizer's requests no longer queue up.
    EXPECT_TRUE(fake.quitOrder.empty());
    for (int i = 0; i < 250; ++i) fake.bus.RecognizerChannel.send(RecognizerRequest{RecognizerRequestType_Buffer});
    EXPECT_EQ(fake.bus.RecognizerChannel.size(), 0u);
    // The user reads the message and quits: an orderly shutdown of everything started.
    fake.bus.MasterChannel.send(MasterRequest{MasterRequestType_Quit});
    supervisor.join();
    // The recognizer is signalled as well: a service that reported a failed start still has to
    // take its quit signal, or the shutdown would stop at it.
    EXPECT_EQ(fake.quitOrder, (std::vector<std::string>{"interpreter", "microphone", "recognizer", "ui"}));
}

TEST(Supervisor, AnErrorEndsTheProgramLikeAQuitRequest) {
    FakeServices fake;
    // No quit request is sent in this test, so the error alone has to make Start return.
    fake.bus.ErrorChannel.send(Error("Microphone: open error: Invalid device"));
    Start(fake.bus, fake.services(std::nullopt));
    EXPECT_EQ(fake.quitOrder, (std::vector<std::string>{"interpreter", "microphone", "recognizer", "ui"}));
}

TEST(Supervisor, ServicesThatDoNotExistYetAreNeitherStartedNorSignalled) {
    Bus bus;
    bus.MasterChannel.send(MasterRequest{MasterRequestType_Quit});
    // The start functions are left unset, which is how a missing service is expressed; only
    // readSettings is supplied, and it reports no error.
    Services services;
    services.readSettings = [] { return MaybeError{}; };
    Start(bus, services);  // would hang on a quit send if it signalled a missing service
    // Start has already returned, yet requests to the missing interpreter are still dropped
    // instead of queued.
    bus.InterpreterChannel.send(InterpreterRequest{InterpreterRequestType_Utterance});
    EXPECT_EQ(bus.InterpreterChannel.size(), 0u);
}

}  // namespace
}  // namespace voxmere::master
