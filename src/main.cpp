#include "interpreter/interpreter.h"
#include "master/master.h"
#include "mimic/mimic.h"
#include "master/quit_signals.h"
#include "settings/settings.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    voxmere::master::QuitSignals quitSignals;
    voxmere::master::Services services;
    services.readSettings = [argc, argv] { return voxmere::settings::Initialize(argc, argv); };
    services.startUi = [](voxmere::messaging::WaitGroup& waitGroup) { voxmere::ui::Start(waitGroup); };
    services.startInterpreter = voxmere::interpreter::Start;
    services.startMimic = voxmere::mimic::Start;
    services.quitMimic = voxmere::mimic::Quit;
    voxmere::master::Start(services);
    return 0;
}
