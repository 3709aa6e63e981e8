#pragma once

#include <span>

// The demo's scene parts by demo time, as its script switches them (for
// reports and the window title; the script itself does the switching).
struct moDemoPart {
    float start;
    float end;
    const char* name;
};

std::span<const moDemoPart> demoParts();
// The part playing at `demoTime`; -1 before the demo starts or after it ends.
int demoPartAt(float demoTime);
