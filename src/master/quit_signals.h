#pragma once
// Turns the terminal's interrupt and terminate requests (Ctrl+C, kill, closing the console) into
// a quit request for the supervisor, so that the program always ends through its normal shutdown.

#include "messaging/bus.h"

namespace voxmere::master {

class QuitSignals {
public:
    // Call before any other thread starts, so that every thread inherits the signal handling.
    // The quit requests go to the bus's MasterChannel; the bus must outlive this object.
    explicit QuitSignals(messaging::Bus& bus);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
};

}  // namespace voxmere::master
