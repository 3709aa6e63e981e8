#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

// Live effect reload: twice a second looks at the effect files the shader
// factory has read and has it read a changed one again (its shaders are
// linked anew in place; a broken file leaves the last good ones in use).
class moEffectWatcher {
public:
    void poll();

private:
    std::map<std::string, std::filesystem::file_time_type> seen_;
    std::chrono::steady_clock::time_point next_{};
};
