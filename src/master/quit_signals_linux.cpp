#include <pthread.h>
#include <signal.h>

#include <thread>

#include "log/log.h"
#include "master/quit_signals.h"
#include "messaging/channels.h"

namespace voxmere::master {
namespace {

// SIGUSR1 only ends the listening thread.
sigset_t listenedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    return set;
}

std::thread listener;

void listen() {
    const sigset_t set = listenedSignals();
    for (;;) {
        int received = 0;
        if (sigwait(&set, &received) != 0 || received == SIGUSR1) return;
        log::Info("Received signal {}, quitting", received);
        messaging::MasterChannel.send(messaging::MasterRequest{messaging::MasterRequestType_Quit});
    }
}

}  // namespace

QuitSignals::QuitSignals() {
    const sigset_t set = listenedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    listener = std::thread(listen);
}

QuitSignals::~QuitSignals() {
    pthread_kill(listener.native_handle(), SIGUSR1);
    listener.join();
}

}  // namespace voxmere::master
