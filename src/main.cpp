#include "interpreter/interpreter.h"
#include "master/master.h"
#include "master/quit_signals.h"
#include "mimic/mimic.h"
#include "platform/process.h"
#include "microphone/microphone.h"
#include "recognizer/factory.h"
#include "settings/settings.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    // Before anything else, so that a quit request in the first moments still ends in order.
    voxmere::master::QuitSignals quitSignals;
    voxmere::platform::ProcessSetup process(argc, argv);
    voxmere::master::Services services;
    services.readSettings = [&process] { return voxmere::settings::Initialize(process.argc(), process.argv()); };
    services.startUi = [](voxmere::messaging::WaitGroup& waitGroup) { voxmere::ui::Start(waitGroup); };
    services.startInterpreter = voxmere::interpreter::Start;
    services.startMimic = voxmere::mimic::Start;
    services.quitMimic = voxmere::mimic::Quit;
    services.startRecognizer = [](voxmere::messaging::WaitGroup& waitGroup) {
        voxmere::recognizer::NewRecognizer(voxmere::settings::Settings.Recognizer)->Start(waitGroup);
    };
    services.startMicrophone = [](voxmere::messaging::WaitGroup& waitGroup) {
        voxmere::microphone::Start(waitGroup);
    };
    voxmere::master::Start(services);
    return 0;
}
