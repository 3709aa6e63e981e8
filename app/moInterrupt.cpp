#include "app/moInterrupt.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void noteSignal(int signal) {
    if (caught == 0)
        caught = signal;
}

} // namespace

void moCatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the loop looks at the flag itself.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int moInterruptSignal() {
    return caught;
}

void moResetInterrupt() {
    caught = 0;
}
