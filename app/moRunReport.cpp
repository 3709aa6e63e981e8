/*
 * Gathers frame times and the profiler's labelled sections and turns them into a profile file, a
 * text table and JSON. addFrame takes the sections of a frame, writes them to the profile if one
 * is open and, when collecting, adds them to both the demo part at that time and the whole demo.
 * The sums stay undivided until output, where they are divided by the frame count and kindOf
 * groups the labels into four kinds. parts_ runs parallel to demoParts(), so one index serves
 * both.
 */
#include "app/moRunReport.h"

#include "demo/moDemoParts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

namespace {

// These must be the strings kindOf returns: writeJson looks up its sums by them, and a kind
// missing here would be summed but never written.
constexpr const char* kinds[] = {"passes", "physics", "simulations", "engine"};

// Picks the nearest value of a sorted copy, without averaging neighbours; the caller's list keeps
// its frame order. With 10 values, p = 50 gives 4.5 + 0.5 = index 5 (the sixth smallest) and p =
// 95 gives 8.55 + 0.5 = 9.05, so index 9, the largest.
double percentile(std::vector<double> values, double p) {
    // Without this, size() - 1 would wrap round to a huge number.
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at =
        static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

bool startsWith(const std::string& s, const char* prefix) {
    // Searching backwards from position 0 can match only there, so the rest of the string is not
    // scanned.
    return s.rfind(prefix, 0) == 0;
}

// A JSON string (labels, and the driver's and processor's names, which come
// from outside and may hold anything).
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // The cast matters where char is signed: the bytes of UTF-8 text from 0x80 up would be
        // negative and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

moWorkCounts totalOf(const std::map<std::string, moWorkCounts>& work) {
    moWorkCounts total;
    for (const auto& [label, counts] : work)
        total += counts;
    return total;
}

// A count a frame as text, or `missing` for a count the driver cannot give.
std::string perFrame(std::uint64_t total, double frames, bool has = true,
                     const char* missing = "") {
    // Keeps "not known" apart from a real count of 0: the JSON shows null, the table a dash.
    if (!has)
        return missing;
    char text[32];
    // Rounded to a whole number: 10 draws over 3 frames read "3". `frames` must be above 0, which
    // workRow ensures by skipping empty parts and writeJson by counting at least 1.
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(total) / frames);
    return text;
}

// Work counts a frame as a JSON object; counts the driver cannot give are null.
std::string workJson(const moWorkCounts& w, double n) {
    return "{\"draw_calls\": " + perFrame(w.drawCalls, n) +
           ", \"triangles\": " + perFrame(w.triangles, n) + ", \"fragments_shaded\": " +
           perFrame(w.fragmentsShaded, n, w.hasFragmentsShaded, "null") +
           ", \"samples_passed\": " + perFrame(w.samplesPassed, n, w.hasSamplesPassed, "null") +
           ", \"pixels_cleared\": " + perFrame(w.pixelsCleared, n) + "}";
}

} // namespace

// One slot for each demo part from the start, so a part the run never reaches has an empty entry
// rather than none.
moRunReport::moRunReport() : parts_(demoParts().size()) {}

moRunReport::~moRunReport() = default;

bool moRunReport::openProfile(const std::string& path, std::string& error) {
    if (!profile_.open(path, error))
        return false;
    std::fputs("# demo-time\tframe-ms\t[section=ms ...] (tab-separated)\n", profile_.file());
    return true;
}

void moRunReport::addFrame(float demoTime, double milliseconds) {
    // Taken first, even with no profile open and nothing collected, so that these sections are not
    // left for the next frame.
    const std::vector<moFrameProfile::Section> sections = moFrameProfile::takeFrame();
    if (std::FILE* f = profile_.file()) {
        std::fprintf(f, "%.4f\t%.3f", static_cast<double>(demoTime), milliseconds);
        for (const moFrameProfile::Section& s : sections)
            std::fprintf(f, "\t%s=%.3f", s.label.c_str(), s.milliseconds);
        std::fputc('\n', f);
    }
    // A time outside the parts gives a negative index. Such a frame still has its line in the
    // profile but enters neither a part nor the whole demo.
    const int part = demoPartAt(demoTime);
    if (!collecting_ || part < 0)
        return;
    // Both get the same additions, so the whole demo is the sum of its parts. A label that occurs
    // twice in a frame adds up under one entry.
    for (Part* p : {&parts_[static_cast<std::size_t>(part)], &whole_}) {
        p->frames.push_back(milliseconds);
        for (const moFrameProfile::Section& s : sections) {
            p->sections[s.label] += s.milliseconds;
            p->work[s.label] += s.work;
        }
    }
}

void moRunReport::skipFrame() {
    // Called for its effect alone; the sections it returns are dropped.
    moFrameProfile::takeFrame();
}

bool moRunReport::closeProfile(std::string& error) {
    // A run without a profile has nothing to commit, which counts as success.
    if (!profile_.isOpen())
        return true;
    return profile_.commit(error);
}

void moRunReport::discardProfile() {
    profile_.discard();
}

// The tests run in order and the first match wins: a label that starts with "moSwarm" but contains
// "Schema" counts as "passes". A label that matches none, such as one newly added, falls to
// "engine".
const char* moRunReport::kindOf(const std::string& label) {
    if (startsWith(label, "moCmdPhysX") || startsWith(label, "moPhysX"))
        return "physics";
    if (label.find("Schema") != std::string::npos || startsWith(label, "moPE") ||
        startsWith(label, "moSimulateFluid") || startsWith(label, "moUpdateParallaxHeight") ||
        startsWith(label, "moSchattenlauf") || startsWith(label, "moFade") ||
        startsWith(label, "moDrawLoadingScreen") || startsWith(label, "moCmdCalculateTube"))
        return "passes";
    if (startsWith(label, "moSwarm") || startsWith(label, "moRotateImpulse") ||
        startsWith(label, "moCmdOctopus") || startsWith(label, "moCmdTrack"))
        return "simulations";
    return "engine";
}

void moRunReport::printTable(std::FILE* out) const {
    std::fprintf(out, "drawn by %s\n", machine_.describe().c_str());
    std::fprintf(out, "%-26s %6s %8s %8s %8s | %8s %8s %8s %8s %8s\n", "part (ms a frame)",
                 "frames", "median", "p95", "worst", "passes", "physics", "simul.", "engine",
                 "other");
    const auto row = [out](const char* name, const Part& p) {
        // A part without frames gets no line; below, it would divide by zero and take the maximum
        // of an empty list.
        if (p.frames.empty())
            return;
        const double n = static_cast<double>(p.frames.size());
        // Looking up a kind that no section had creates it as 0, so its column reads 0.0.
        std::map<std::string, double> byKind;
        double timed = 0.0;
        for (const auto& [label, ms] : p.sections) {
            byKind[kindOf(label)] += ms;
            timed += ms;
        }
        // "other" is the wall time no section accounts for. Frames of 20 and 30 ms with 44 ms in
        // sections leave (50 - 44) / 2 = 3.0 ms a frame; should the sections add up to more than
        // the wall time, it is held at 0.
        const double total = std::accumulate(p.frames.begin(), p.frames.end(), 0.0);
        std::fprintf(out, "%-26s %6zu %8.1f %8.1f %8.1f | %8.1f %8.1f %8.1f %8.1f %8.1f\n", name,
                     p.frames.size(), percentile(p.frames, 50), percentile(p.frames, 95),
                     *std::max_element(p.frames.begin(), p.frames.end()), byKind["passes"] / n,
                     byKind["physics"] / n, byKind["simulations"] / n, byKind["engine"] / n,
                     std::max(0.0, total - timed) / n);
    };
    const auto parts = demoParts();
    for (std::size_t i = 0; i < parts.size(); ++i)
        row(parts[i].name, parts_[i]);
    row("whole demo", whole_);
    // The device work a frame of each part asked for (pass timing only).
    std::fprintf(out, "%-26s %8s %10s %10s %10s %10s\n", "part (work a frame)", "draws",
                 "triangles", "shaded", "written", "cleared");
    const auto workRow = [out](const char* name, const Part& p) {
        // Work is stored with the sections, so a part whose frames brought none is left out here
        // though it has a row above.
        if (p.frames.empty() || p.work.empty())
            return;
        const moWorkCounts w = totalOf(p.work);
        const double n = static_cast<double>(p.frames.size());
        std::fprintf(out, "%-26s %8s %10s %10s %10s %10s\n", name, perFrame(w.drawCalls, n).c_str(),
                     perFrame(w.triangles, n).c_str(),
                     perFrame(w.fragmentsShaded, n, w.hasFragmentsShaded, "-").c_str(),
                     perFrame(w.samplesPassed, n, w.hasSamplesPassed, "-").c_str(),
                     perFrame(w.pixelsCleared, n).c_str());
    };
    for (std::size_t i = 0; i < parts.size(); ++i)
        workRow(parts[i].name, parts_[i]);
    workRow("whole demo", whole_);
    // The costliest passes and commands of each part.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts_[i];
        if (p.frames.empty() || p.sections.empty())
            continue;
        // The time comes first in the pair so that sorting goes by cost; the label only decides
        // ties.
        std::vector<std::pair<double, std::string>> top;
        for (const auto& [label, ms] : p.sections)
            top.emplace_back(ms / static_cast<double>(p.frames.size()), label);
        // Sorting through reverse iterators puts the largest first.
        std::sort(top.rbegin(), top.rend());
        std::fprintf(out, "%s:", parts[i].name);
        for (std::size_t k = 0; k < std::min<std::size_t>(5, top.size()); ++k)
            std::fprintf(out, "%s %s %.1f", k == 0 ? "" : ",", top[k].second.c_str(), top[k].first);
        std::fputc('\n', out);
    }
}

bool moRunReport::writeJson(const std::string& path, std::string& error) const {
    moOutputFile file;
    if (!file.open(path, error))
        return false;
    std::FILE* f = file.file();
    const auto part = [f](const char* name, float start, float end, const Part& p) {
        // At least 1, so a part with no frames is still written, with "frames": 0 and zero
        // averages, instead of dividing by zero.
        const double n = std::max<double>(1.0, static_cast<double>(p.frames.size()));
        std::fprintf(f, "    {\"name\": %s, \"start\": %g, \"end\": %g, \"frames\": %zu",
                     quoted(name).c_str(), static_cast<double>(start), static_cast<double>(end),
                     p.frames.size());
        // Left out for a part without frames, which has no worst frame to point at; a reader of
        // the JSON must expect these keys to be absent.
        if (!p.frames.empty())
            std::fprintf(f, ", \"median_ms\": %.3f, \"p95_ms\": %.3f, \"worst_ms\": %.3f",
                         percentile(p.frames, 50), percentile(p.frames, 95),
                         *std::max_element(p.frames.begin(), p.frames.end()));
        std::map<std::string, double> byKind;
        for (const auto& [label, ms] : p.sections)
            byKind[kindOf(label)] += ms;
        std::fputs(", \"kinds_ms\": {", f);
        // Goes through the fixed list rather than the map, so the four kinds appear in the same
        // order in each part, at 0.000 when unused.
        for (std::size_t k = 0; k < std::size(kinds); ++k)
            std::fprintf(f, "%s\"%s\": %.3f", k == 0 ? "" : ", ", kinds[k], byKind[kinds[k]] / n);
        std::fputs("}, \"sections_ms\": {", f);
        // Puts the comma before each entry but the first, as JSON allows none after the last.
        bool first = true;
        for (const auto& [label, ms] : p.sections) {
            std::fprintf(f, "%s%s: %.3f", first ? "" : ", ", quoted(label).c_str(), ms / n);
            first = false;
        }
        std::fputs("}, \"work\": ", f);
        std::fputs(workJson(totalOf(p.work), n).c_str(), f);
        std::fputs(", \"sections_work\": {", f);
        first = true;
        for (const auto& [label, work] : p.work) {
            std::fprintf(f, "%s%s: %s", first ? "" : ", ", quoted(label).c_str(),
                         workJson(work, n).c_str());
            first = false;
        }
        std::fputs("}}", f);
    };
    std::fprintf(f,
                 "{\n  \"machine\": {\"renderer\": %s, \"gl_version\": %s, \"vendor\": %s, "
                 "\"cpu\": %s, \"cores\": %u, \"build\": %s},\n",
                 quoted(machine_.renderer).c_str(), quoted(machine_.glVersion).c_str(),
                 quoted(machine_.vendor).c_str(), quoted(machine_.cpu).c_str(), machine_.cores,
                 quoted(machine_.build).c_str());
    std::fputs("  \"parts\": [\n", f);
    const auto parts = demoParts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        part(parts[i].name, parts[i].start, parts[i].end, parts_[i]);
        // A comma can follow each part because the whole demo comes after them as the last entry.
        std::fputs(",\n", f);
    }
    // Spans from the start of the first part to the end of the last, so demoParts() must hold at
    // least one.
    part("whole demo", parts.front().start, parts.back().end, whole_);
    std::fputs("\n  ]\n}\n", f);
    return file.commit(error);
}
