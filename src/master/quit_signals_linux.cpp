#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "log/log.h"
#include "master/quit_signals.h"
#include "messaging/bus.h"

namespace voxmere::master {
namespace {

// The handler only writes the signal's number into this pipe; the listening thread does the rest.
int pipeEnds[2] = {-1, -1};
std::thread listener;
// What the listening thread reads when it is to end.
constexpr unsigned char StopListening = 0;

sigset_t quitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void onSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void listen(messaging::Bus& bus) {
    // Only this thread takes the signals, so that they interrupt no other thread's calls.
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    for (;;) {
        // The wait is a poll, not a blocking read: ThreadSanitizer runs a handler only once the
        // thread leaves a call it knows may block, and a read it does not know would wait for
        // ever on the byte the handler is yet to write.
        pollfd readable{.fd = pipeEnds[0], .events = POLLIN, .revents = 0};
        if (poll(&readable, 1, -1) < 0 && errno == EINTR) continue;
        unsigned char received = StopListening;
        const ssize_t got = read(pipeEnds[0], &received, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || received == StopListening) return;
        log::Info("Received signal {}, quitting", static_cast<int>(received));
        bus.MasterChannel.send(messaging::MasterRequest{messaging::MasterRequestType_Quit});
    }
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

// A handler rather than a blocked signal: threads that libraries started before main do not
// block it, and the default action taken on one of them would end the process on the spot.
QuitSignals::QuitSignals(messaging::Bus& bus) {
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    // A handler must never wait, however many signals pile up unread.
    fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    setHandler(onSignal);
    listener = std::thread([&bus] { listen(bus); });
}

QuitSignals::~QuitSignals() {
    if (!listener.joinable()) return;
    // The program is already ending in order: a quit signal from now on has nothing left to do,
    // and the default action would turn the orderly exit into a kill.
    setHandler(SIG_IGN);
    const unsigned char stop = StopListening;
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &stop, 1);
    listener.join();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace voxmere::master
