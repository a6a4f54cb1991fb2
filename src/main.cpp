#include "interpreter/service.h"
#include "master/master.h"
#include "master/quit_signals.h"
#include "messaging/bus.h"
#include "mimic/mimic.h"
#include "platform/process.h"
#include "microphone/microphone.h"
#include "recognizer/factory.h"
#include "recognizer/registry.h"
#include "settings/settings.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    using voxmere::messaging::Bus;
    using voxmere::messaging::WaitGroup;
    // Every service meets the others on this bus; it outlives them all.
    Bus bus;
    // Before anything else, so that a quit request in the first moments still ends in order.
    voxmere::master::QuitSignals quitSignals(bus);
    voxmere::platform::ProcessSetup process(argc, argv);
    voxmere::master::Services services;
    services.readSettings = [&process] { return voxmere::settings::Initialize(process.argc(), process.argv(), voxmere::recognizer::checkChosenRecognizer); };
    services.startUi = voxmere::ui::Start;
    services.startInterpreter = voxmere::interpreter::Start;
    services.startMimic = voxmere::mimic::Start;
    services.quitMimic = voxmere::mimic::Quit;
    services.startRecognizer = [](Bus& bus, WaitGroup& waitGroup) {
        voxmere::recognizer::NewRecognizer(voxmere::settings::Settings.Recognizer)->Start(bus, waitGroup);
    };
    services.startMicrophone = [](Bus& bus, WaitGroup& waitGroup) { voxmere::microphone::Start(bus, waitGroup); };
    voxmere::master::Start(bus, services);
    return 0;
}
