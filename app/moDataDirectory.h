#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where the program's data (config.xml, effects/, media/) is: the folder
// given, else the working directory when it holds effects/ and media/, else
// share/morrowlight beside the installed program (bin/..), else the
// working directory (which then says what is missing).
struct moDataDirectory {
    std::filesystem::path path;
    bool found = false;
    // Where the search looked, in order (when nothing was found).
    std::vector<std::filesystem::path> searched;
};

// `given` empty: search. With a folder that lacks effects/ or media/, answers
// nothing and says why in `error`.
std::optional<moDataDirectory> findDataDirectory(const std::string& given, std::string& error);
