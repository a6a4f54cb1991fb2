#include "microphone/microphone.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "log/log.h"
#include "messaging/bus.h"
#include "microphone/segmenter.h"

namespace voxmere::microphone {
namespace {

using messaging::MicrophoneRequest;

constexpr std::chrono::milliseconds firstReopenDelay{250};
constexpr std::chrono::milliseconds lastReopenDelay{4000};

class Service {
public:
    Service(messaging::Bus& bus, const MicrophoneSettings& settings, std::unique_ptr<AudioSource> source,
            Environment& environment)
        : bus_(bus),
          settings_(settings),
          source_(std::move(source)),
          environment_(environment),
          segmenter_(environment, settings.audioFormat) {
        bus_.MicrophoneChannel.addWaiter(&wakeUp_);
        bus_.MicrophoneQuitChannel.addWaiter(&wakeUp_);
        bus_.CommandHeardChannel.addWaiter(&wakeUp_);
    }
    ~Service() {
        bus_.MicrophoneChannel.removeWaiter(&wakeUp_);
        bus_.MicrophoneQuitChannel.removeWaiter(&wakeUp_);
        bus_.CommandHeardChannel.removeWaiter(&wakeUp_);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    void start() {
        log::Verbose("Microphone: buffer length: {}", bufferLength);
        segmenter_.setThreshold(settings_.threshold);
        segmenter_.setGap(settings_.utteranceGapMilliseconds);
        log::Info("Microphone: utterance gap in milliseconds: {}", segmenter_.gap());
        log::Info("Microphone: threshold: {}", segmenter_.threshold());
        microphoneOn_ = false;
        for (;;) {
            if (!microphoneOn_) {
                bool quit = false;
                messaging::Select()
                    .on(bus_.MicrophoneChannel,
                        [&](MicrophoneRequest request) { handleWhileOff(request); })
                    .on(bus_.MicrophoneQuitChannel, [&](bool) { quit = true; })
                    .wait();
                if (quit) {
                    log::Info("Microphone: received quit signal while microphone off");
                    closeStream();
                    log::Info("Microphone: quitting");
                    return;
                }
                continue;
            }
            if (auto request = bus_.MicrophoneChannel.tryReceive()) {
                handleWhileOn(*request);
                continue;
            }
            // Between buffers: a command heard in a buffer that ended quietly ends its utterance now.
            if (auto heard = bus_.CommandHeardChannel.tryReceive()) segmenter_.commandHeard(*heard);
            if (bus_.MicrophoneQuitChannel.tryReceive()) {
                log::Info("Microphone: received quit signal while microphone on");
                closeStream();
                log::Info("Microphone: quitting");
                return;
            }
            if (reopenAt_) {
                // A request or the quit signal ends the wait for the next try.
                if (!wakeUp_.waitUntil(*reopenAt_)) reopen();
                continue;
            }
            // A request, the quit signal or a command heard ends the wait for the next buffer.
            if (source_->waitForBuffer(wakeUp_)) read();
        }
    }

private:
    void handleWhileOff(const MicrophoneRequest& request) {
        switch (request.Type) {
            case messaging::MicrophoneRequestType_MicrophoneOff:
                log::Info("Microphone: received microphone off signal, but it is already off");
                break;
            case messaging::MicrophoneRequestType_MicrophoneOn:
                log::Info("Microphone: going on");
                microphoneOn_ = true;
                startStream();
                break;
            case messaging::MicrophoneRequestType_DynamicSettingsUpdate:
                updateDynamicSettings();
                break;
            default:
                break;
        }
    }

    void handleWhileOn(const MicrophoneRequest& request) {
        switch (request.Type) {
            case messaging::MicrophoneRequestType_MicrophoneOff:
                microphoneOn_ = false;
                reopenAt_.reset();
                closeStream();
                environment_.updateAmplitude(0, false);
                break;
            case messaging::MicrophoneRequestType_MicrophoneOn:
                log::Info(
                    "Microphone: received microphone on signal, but it is already on (expected "
                    "for pause)");
                break;
            case messaging::MicrophoneRequestType_DynamicSettingsUpdate:
                updateDynamicSettings();
                break;
            default:
                break;
        }
    }

    void updateDynamicSettings() {
        segmenter_.setThreshold(environment_.dynamicThreshold());
        segmenter_.setGap(environment_.dynamicGap());
    }

    void startStream() {
        log::Info("Microphone: starting stream");
        if (MaybeError error = source_->open()) {
            environment_.sendError(makeError("Microphone: open error: {}", *error));
            microphoneOn_ = false;
            return;
        }
        streamOpen_ = true;
        if (MaybeError error = source_->start()) {
            environment_.sendError(makeError("Microphone: stream start error: {}", *error));
            microphoneOn_ = false;
            return;
        }
        log::Info("Microphone: started stream");
    }

    // The stream is opened again after a read error; a failure waits twice as long for the next
    // try, up to lastReopenDelay, until the microphone is switched off or the program quits.
    void reopen() {
        MaybeError error = source_->open();
        if (!error) {
            streamOpen_ = true;
            error = source_->start();
        }
        if (!error) {
            reopenAt_.reset();
            log::Info("Microphone: reopened the stream");
            showInHistory("\nMicrophone: listening again.");
            return;
        }
        closeStream();
        log::Info("Microphone: reopening failed: {}; next try in {} ms", *error, reopenDelay_.count());
        if (reopenDelay_ == firstReopenDelay) {
            showInHistory(fmt::format("\nERROR: Cannot open the microphone ({}), trying again.", *error));
        }
        reopenAt_ = messaging::Clock::now() + reopenDelay_;
        reopenDelay_ = std::min(reopenDelay_ * 2, lastReopenDelay);
    }

    void showInHistory(std::string text) {
        environment_.sendToUi(
            messaging::UiRequest{.Type = messaging::UiRequestType_UtteranceComplete, .Text = std::move(text)});
    }

    void closeStream() {
        if (!streamOpen_) return;
        log::Info("Microphone: closing stream");
        source_->close();
        streamOpen_ = false;
        log::Info("Microphone: closed stream");
    }

    void read() {
        if (!streamOpen_) {
            environment_.sendError(Error("Microphone: read error: no stream"));
            // Nothing would ever end the loop's spinning otherwise; the error ends the program.
            std::this_thread::sleep_for(std::chrono::milliseconds(bufferDuration));
            return;
        }
        if (MaybeError error = source_->read(buffer_)) {
            log::Info("Microphone: read error: {}", *error);
            showInHistory("\nERROR: Cannot read from microphone, resetting it.");
            closeStream();
            segmenter_.deviceLost();
            environment_.updateAmplitude(0, false);
            // The microphone stays on: someone who cannot click it on again must not be left
            // without it. The stream is opened again, at once and then less and less often.
            reopenDelay_ = firstReopenDelay;
            reopenAt_ = messaging::Clock::now();
            return;
        }
        // The recognizer's word on the buffers before this one has had a whole buffer's time to
        // arrive.
        if (auto heard = bus_.CommandHeardChannel.tryReceive()) segmenter_.commandHeard(*heard);
        segmenter_.process(buffer_);
    }

    messaging::Bus& bus_;
    const MicrophoneSettings settings_;
    std::unique_ptr<AudioSource> source_;
    Environment& environment_;
    Segmenter segmenter_;
    bool microphoneOn_ = false;
    bool streamOpen_ = false;
    // While the stream is lost: when to try opening it again, and the wait after that try.
    std::optional<messaging::Clock::time_point> reopenAt_;
    std::chrono::milliseconds reopenDelay_{0};
    // Notified by every request and quit signal sent to this service.
    messaging::Waiter wakeUp_;
    std::array<std::int16_t, bufferLength> buffer_{};
};

void launch(messaging::WaitGroup& waitGroup, std::unique_ptr<Service> service,
            std::unique_ptr<Environment> ownEnvironment) {
    waitGroup.add(1);
    std::thread([&waitGroup, service = std::move(service), ownEnvironment = std::move(ownEnvironment)]() mutable {
        service->start();
        // Everything is released before the supervisor learns that the task has ended.
        service.reset();
        ownEnvironment.reset();
        waitGroup.done();
    }).detach();
}

}  // namespace

void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, const MicrophoneSettings& settings,
           const settings::DynamicSettings& dynamicSettings) {
    auto environment = std::make_unique<BusEnvironment>(bus, dynamicSettings);
    auto service = std::make_unique<Service>(bus, settings, makePortAudioSource(bufferLength), *environment);
    launch(waitGroup, std::move(service), std::move(environment));
}

void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup, const MicrophoneSettings& settings,
           std::unique_ptr<AudioSource> source, Environment& environment) {
    launch(waitGroup, std::make_unique<Service>(bus, settings, std::move(source), environment), nullptr);
}

}  // namespace voxmere::microphone
