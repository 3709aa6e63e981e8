/*
 * Divides a frame's time and metered work among nested sections, charging each label only for its
 * own share. Opening a scope charges the enclosing section up to that moment; closing one charges
 * the innermost and restarts its parent's clock. Totals gather by label until the frame is taken.
 * All of this shares one state, without locking.
 */
#include "core/moFrameProfile.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

struct Open {
    std::string label;
    Clock::time_point since; // start of the section's own (not nested) time
};

struct State {
    std::function<moWorkCounts()> meter;
    moWorkCounts counted; // the meter's last reading
    std::vector<Open> stack;
    std::vector<moFrameProfile::Section> frame;
    // Holds positions in frame, so the two must be emptied together.
    std::map<std::string, std::size_t, std::less<>> index; // label -> place in frame
    std::map<const std::type_info*, std::string> names;
};

State& state() {
    static State s;
    return s;
}

// Names are cached across frames. The returned reference stays valid because map entries do not
// move when others are added.
const std::string& nameOf(const std::type_info& type) {
    auto& names = state().names;
    auto found = names.find(&type);
    if (found != names.end())
        return found->second;
    int status = 0;
    // The demangler allocates with malloc, hence std::free; if it fails, the raw type name is
    // used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return names.emplace(&type, status == 0 ? demangled.get() : type.name()).first->second;
}

// Waits for the device and takes the work done since the last boundary.
moWorkCounts meterBoundary() {
    State& s = state();
    if (!s.meter)
        return {};
    const moWorkCounts now = s.meter();
    const moWorkCounts done = now - s.counted;
    s.counted = now;
    return done;
}

// Sections with the same label add up: if A runs 2 ms, then B nested for 3 ms, then A for 1 ms
// more, both end at 3 ms.
void charge(const std::string& label, Clock::time_point from, Clock::time_point to,
            const moWorkCounts& work) {
    State& s = state();
    const double ms = std::chrono::duration<double, std::milli>(to - from).count();
    auto found = s.index.find(label);
    if (found == s.index.end()) {
        s.index.emplace(label, s.frame.size());
        s.frame.push_back({label, ms, work});
    } else {
        s.frame[found->second].milliseconds += ms;
        s.frame[found->second].work += work;
    }
}

} // namespace

void moFrameProfile::enable(std::function<moWorkCounts()> meter) {
    State& s = state();
    s.meter = std::move(meter);
    // Takes a baseline, so work done before enabling is not charged to the first section.
    s.counted = s.meter ? s.meter() : moWorkCounts{};
    enabled_ = true;
}

void moFrameProfile::disable() {
    enabled_ = false;
    state().stack.clear();
}

std::vector<moFrameProfile::Section> moFrameProfile::takeFrame() {
    State& s = state();
    std::vector<Section> frame = std::move(s.frame);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly.
    s.frame.clear();
    s.index.clear();
    return frame;
}

std::string moFrameProfile::currentSection() {
    const State& s = state();
    return s.stack.empty() ? std::string() : s.stack.back().label;
}

void moFrameProfile::Scope::begin(const std::type_info& type, const std::type_info* detail) {
    State& s = state();
    const moWorkCounts work = meterBoundary();
    // The clock is read after the meter, so time spent waiting there falls to the enclosing
    // section, not the new one.
    const Clock::time_point now = Clock::now();
    if (!s.stack.empty())
        charge(s.stack.back().label, s.stack.back().since, now, work);
    std::string label = nameOf(type);
    if (detail != nullptr)
        label += " (" + nameOf(*detail) + ")";
    s.stack.push_back({std::move(label), now});
    active_ = true;
}

void moFrameProfile::Scope::end() {
    State& s = state();
    // Disabling empties the stack, so a scope still open at that point has nothing to charge.
    if (s.stack.empty())
        return;
    const moWorkCounts work = meterBoundary();
    const Clock::time_point now = Clock::now();
    charge(s.stack.back().label, s.stack.back().since, now, work);
    s.stack.pop_back();
    if (!s.stack.empty())
        s.stack.back().since = now;
}
