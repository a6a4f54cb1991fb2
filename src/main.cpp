/*
 * Wires the program together: it fills a Services table with closures and hands control to
 * master::Start, which calls them. The closures share main's locals by reference, which holds
 * because master::Start returns only after waiting for the services. readSettings has to run
 * first, since it fills the snapshot, the audio format and the dynamic settings that the start
 * closures read.
 */
#include <memory>

#include "interpreter/service.h"
#include "master/master.h"
#include "master/quit_signals.h"
#include "messaging/bus.h"
#include "mimic/mimic.h"
#include "platform/process.h"
#include "microphone/microphone.h"
#include "recognizer/factory.h"
#include "recognizer/registry.h"
#include "settings/dynamic.h"
#include "settings/settings.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    using voxmere::MaybeError;
    using voxmere::messaging::Bus;
    using voxmere::messaging::WaitGroup;
    namespace settings = voxmere::settings;
    // Every service meets the others on this bus; it outlives them all.
    Bus bus;
    // Before anything else, so that a quit request in the first moments still ends in order.
    voxmere::master::QuitSignals quitSignals(bus);
    // readSettings takes the arguments from this object, not from main's own parameters.
    voxmere::platform::ProcessSetup process(argc, argv);
    // Read before any service starts, then handed to each; they outlive the services.
    settings::SettingsSnapshot snapshot;
    settings::AudioDataFormatType audioFormat = settings::AudioDataFormatInt16;
    std::unique_ptr<settings::DynamicSettings> dynamicSettings;
    voxmere::master::Services services;
    services.readSettings = [&]() -> MaybeError {
        // Does two jobs: it reports a recognizer that cannot be used and, on success, leaves that
        // recognizer's audio format in audioFormat for startMicrophone.
        const auto checkRecognizer = [&audioFormat](const settings::SettingsData& chosen) -> MaybeError {
            auto format = voxmere::recognizer::checkChosenRecognizer(chosen);
            if (!format) return format.error();
            audioFormat = *format;
            return std::nullopt;
        };
        // After a failure only the toolbar starts, with what could be read.
        settings::SettingsData read;
        // The error is held, not returned at once: startUi dereferences snapshot and
        // dynamicSettings even after a failure, so both must be set first.
        MaybeError error = settings::Initialize(process.argc(), process.argv(), checkRecognizer, read);
        snapshot = std::make_shared<const settings::SettingsData>(std::move(read));
        // Seeded from snapshot because read has just been moved from.
        dynamicSettings = std::make_unique<settings::DynamicSettings>(snapshot->MicrophoneThreshold,
                                                                      snapshot->UtteranceGapMilliseconds,
                                                                      snapshot->StartAtLogin);
        return error;
    };
    services.startUi = [&](Bus& bus, WaitGroup& waitGroup) {
        voxmere::ui::Start(bus, waitGroup, *snapshot, *dynamicSettings);
    };
    services.startInterpreter = [&](Bus& bus, WaitGroup& waitGroup) {
        voxmere::interpreter::Start(bus, waitGroup, *snapshot);
    };
    services.startMimic = voxmere::mimic::Start;
    services.quitMimic = voxmere::mimic::Quit;
    services.startRecognizer = [&](Bus& bus, WaitGroup& waitGroup) {
        // The back end is chosen here and not earlier, because snapshot is null until readSettings
        // has run.
        voxmere::recognizer::NewRecognizer(*snapshot)->Start(bus, waitGroup);
    };
    services.startMicrophone = [&](Bus& bus, WaitGroup& waitGroup) {
        const voxmere::microphone::MicrophoneSettings microphone{
            .audioFormat = audioFormat,
            .threshold = snapshot->MicrophoneThreshold,
            .utteranceGapMilliseconds = snapshot->UtteranceGapMilliseconds};
        voxmere::microphone::Start(bus, waitGroup, microphone, *dynamicSettings);
    };
    // Blocks for the whole run. Afterwards the locals are destroyed in reverse order, so
    // quitSignals goes before the bus it sends to.
    voxmere::master::Start(bus, services);
    return 0;
}
