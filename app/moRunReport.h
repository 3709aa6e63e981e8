#pragma once

#include "core/moFrameProfile.h"
#include "core/moMachine.h"
#include "core/moOutputFile.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a run measures frame by frame: the --profile file (one line a frame)
// and, for --benchmark, the frame times and sections summed up by scene part
// of the demo, printed as a table and written as JSON, with the device work
// (draw calls, triangles, pixels) each section asked for.
class moRunReport {
public:
    moRunReport();
    ~moRunReport();
    moRunReport(const moRunReport&) = delete;
    moRunReport& operator=(const moRunReport&) = delete;

    // False, with the reason, when the file cannot be opened for writing.
    // The profile replaces a file of that name only when it is closed whole.
    bool openProfile(const std::string& path, std::string& error);
    void collectParts() { collecting_ = true; }
    // The machine the figures are from: named by the table and the JSON.
    void setMachine(const moMachine& machine) { machine_ = machine; }
    // One frame: its demo time, wall time and the profiler's sections.
    void addFrame(float demoTime, double milliseconds);
    // A frame not measured (caught up): drops what the profiler took of it.
    void skipFrame();
    // Flushes and closes the profile; false, with the reason, on a write error.
    bool closeProfile(std::string& error);
    // Drops the profile; a file of its name stays as it was.
    void discardProfile();

    void printTable(std::FILE* out) const;
    // Written whole to a temporary file and renamed over `path`.
    bool writeJson(const std::string& path, std::string& error) const;

    // The kind of work a section's label stands for: "passes", "physics",
    // "simulations" or "engine".
    static const char* kindOf(const std::string& label);

private:
    struct Part {
        std::vector<double> frames;
        std::map<std::string, double> sections;   // label -> total ms
        std::map<std::string, moWorkCounts> work; // label -> total device work
    };
    moOutputFile profile_;
    bool collecting_ = false;
    moMachine machine_;
    std::vector<Part> parts_;
    Part whole_;
};
