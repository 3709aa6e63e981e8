#pragma once

#include <set>
#include <string>

// --dump-shaders: the GLSL of every stage the run links, one file per stage
// in a folder, named after its fragments ("fragA+fragB.vert", ".frag"), for
// the reference compiler to check. Each file is written whole or not at all.
class moShaderDump {
public:
    // False, with the reason, when `folder` is no folder the run can write in.
    static bool check(const std::string& folder, std::string& error);

    // Starts dumping what is linked into `folder`, until the object goes.
    explicit moShaderDump(std::string folder);
    ~moShaderDump();
    moShaderDump(const moShaderDump&) = delete;
    moShaderDump& operator=(const moShaderDump&) = delete;

    // The first write that failed (empty when none did) and the files written.
    const std::string& error() const { return error_; }
    std::size_t files() const { return written_.size(); }

    // The file name of a stage linked from these fragment names.
    static std::string fileName(const std::string& joinedNames, bool vertex);

private:
    void write(const std::string& name, const std::string& source);

    std::string folder_;
    std::string error_;
    std::set<std::string> written_;
};
