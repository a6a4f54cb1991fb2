#include "master/master.h"
#include "master/quit_signals.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    voxmere::platform::ProcessSetup process(argc, argv);
    voxmere::master::QuitSignals quitSignals;
    voxmere::master::Services services;
    services.readSettings = [&process] { return voxmere::settings::Initialize(process.argc(), process.argv()); };
    services.startUi = [](voxmere::messaging::WaitGroup& waitGroup) { voxmere::ui::Start(waitGroup); };
    voxmere::master::Start(services);
    return 0;
}
