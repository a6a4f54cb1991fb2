/*
 * Joins the microphone service to the bus: requests and errors are moved into their channels,
 * while threshold and gap are asked of the dynamic settings at each call, with no copy kept here.
 */
#include "microphone/environment.h"

namespace voxmere::microphone {

void BusEnvironment::sendToRecognizer(messaging::RecognizerRequest request) {
    bus_.RecognizerChannel.send(std::move(request));
}

std::size_t BusEnvironment::recognizerQueueLength() { return bus_.RecognizerChannel.size(); }

void BusEnvironment::sendToUi(messaging::UiRequest request) { bus_.UiChannel.send(std::move(request)); }

void BusEnvironment::sendToInterpreter(messaging::InterpreterRequest request) {
    bus_.InterpreterChannel.send(std::move(request));
}

void BusEnvironment::sendError(Error error) { bus_.ErrorChannel.send(std::move(error)); }

void BusEnvironment::updateAmplitude(int amplitude, bool isUtterance) {
    const messaging::MicrophoneLevel level{amplitude, isUtterance};
    // An empty shownLevel_ equals no level, so the first call sends even 0. Amplitudes 5, 5, 7
    // with the same flag then send twice.
    if (level == shownLevel_) return;
    shownLevel_ = level;
    bus_.MicrophoneLevelChannel.send(level);
}

std::int64_t BusEnvironment::dynamicThreshold() { return dynamicSettings_.threshold(); }

std::int64_t BusEnvironment::dynamicGap() { return dynamicSettings_.gap(); }

}  // namespace voxmere::microphone
