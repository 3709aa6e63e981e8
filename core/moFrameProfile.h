#pragma once

#include "core/moWorkCounts.h"

#include <chrono>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

// Where a frame's time goes, for benchmarks: while enabled, every command the
// queues run (and every render pass inside them) is timed, each section
// without the sections nested in it, with the device work it asked for. A
// meter callback (the device's "wait until drawn, then read the running work
// counts") runs at every section boundary so that drawing is charged to the
// pass that asked for it; this slows the frame down, so frame times come from
// runs without it. Disabled, a section costs one test.
class moFrameProfile {
public:
    struct Section {
        std::string label;
        double milliseconds;
        moWorkCounts work;
    };

    static void enable(std::function<moWorkCounts()> meter);
    static void disable();
    static bool isEnabled() { return enabled_; }
    // The sections since the last call, summed by label, in first-seen order.
    static std::vector<Section> takeFrame();
    // The label of the innermost section running now ("" outside any).
    static std::string currentSection();

    // Times the enclosing block under a label taken from an object's class.
    class Scope {
    public:
        template <class T> explicit Scope(const T& object) {
            if (enabled_)
                begin(typeid(object));
        }
        Scope(const std::type_info& type, const std::type_info& detail) {
            if (enabled_)
                begin(type, &detail);
        }
        ~Scope() {
            if (active_)
                end();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        void begin(const std::type_info& type, const std::type_info* detail = nullptr);
        void end();
        bool active_ = false;
    };

private:
    static inline bool enabled_ = false;
};
