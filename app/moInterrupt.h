#pragma once

// SIGINT, SIGTERM and SIGHUP end a run in order instead of killing it: the
// handler only notes the signal, and the frame loop stops at its next frame,
// finishes what it writes and exits with 128 + the signal's number.
void moCatchInterrupts();
// The signal that asked the run to stop, or 0.
int moInterruptSignal();
// Forgets a noted signal (tests).
void moResetInterrupt();
