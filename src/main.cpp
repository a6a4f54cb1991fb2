#include "master/master.h"
#include "master/quit_signals.h"
#include "microphone/microphone.h"
#include "recognizer/factory.h"
#include "settings/settings.h"
#include "ui/ui.h"

int main(int argc, char** argv) {
    voxmere::master::QuitSignals quitSignals;
    voxmere::master::Services services;
    services.readSettings = [argc, argv] { return voxmere::settings::Initialize(argc, argv); };
    services.startUi = [](voxmere::messaging::WaitGroup& waitGroup) { voxmere::ui::Start(waitGroup); };
    services.startRecognizer = [](voxmere::messaging::WaitGroup& waitGroup) {
        voxmere::recognizer::NewRecognizer(voxmere::settings::Settings.Recognizer)->Start(waitGroup);
    };
    services.startMicrophone = [](voxmere::messaging::WaitGroup& waitGroup) {
        voxmere::microphone::Start(waitGroup);
    };
    voxmere::master::Start(services);
    return 0;
}
