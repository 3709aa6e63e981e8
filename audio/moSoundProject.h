#pragma once

#include <map>
#include <string>

// A sound-event project file (".fev"): a text file of our own that names the
// sound each event id plays.
//
//   # comment lines and blank lines are skipped
//   morrowlight-sound-events 1        (first line that is not a comment)
//   event 0 music.ogg                 (id: 0 … 65535, once each)
//
// Sound paths are relative to the project file's folder and must stay
// inside it: absolute paths and ".." are refused.
struct moSoundProject {
    std::map<int, std::string> events; // id → full path of the sound

    // False with a one-line reason (naming the file and line) on any problem.
    static bool read(const std::string& path, moSoundProject& project, std::string& reason);
    static bool parse(const std::string& text, const std::string& path, moSoundProject& project,
                      std::string& reason);
};
