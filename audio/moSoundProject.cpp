/*
 * Turns the text of a project file into a map from event id to sound path. Reading passes the
 * whole text to the parser, which stops at the first bad line and puts path, line number and cause
 * into the reason. Events accepted before that line stay in the map, so the project is complete
 * only after a true result.
 */
#include "audio/moSoundProject.h"

#include "core/moFileRead.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string trim(const std::string& s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    // The check above ensures a character that is not blank, so the last one exists too. For two
    // spaces, "a b" and a tab this takes 4 - 2 + 1 = 3 characters from index 2.
    return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

// A relative path without ".." parts, so that it stays below its folder.
bool staysInside(const std::string& relative) {
    const std::filesystem::path p(relative);
    if (relative.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory())
        return false;
    // Compares whole path parts, so "a..b.ogg" passes while "x/../y.ogg" is refused.
    for (const auto& part : p) {
        if (part == "..")
            return false;
    }
    return true;
}

} // namespace

bool moSoundProject::parse(const std::string& text, const std::string& path,
                           moSoundProject& project, std::string& reason) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool header = false;
    auto fail = [&](const std::string& why) {
        reason = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        if (!header) {
            if (t != "morrowlight-sound-events 1")
                return fail("not a sound-event project (expected 'morrowlight-sound-events 1')");
            header = true;
            continue;
        }
        std::istringstream words(t);
        std::string keyword, id, sound, extra;
        words >> keyword >> id >> sound >> extra;
        // Words split at white space, so a sound path cannot contain any: "event 3 my song.ogg"
        // leaves "song.ogg" in extra and fails.
        if (keyword != "event" || sound.empty() || !extra.empty())
            return fail("expected 'event <id> <sound file>'");
        // Length and digits are checked before std::stoi, which therefore sees at most 99999 and
        // cannot throw.
        if (id.empty() || id.size() > 5 ||
            id.find_first_not_of("0123456789") != std::string::npos || std::stoi(id) > 65535)
            return fail("bad event id '" + id + "'");
        if (!staysInside(sound))
            return fail("the sound path '" + sound + "' leaves the project's folder");
        // Ids are compared as numbers, so "7" and "07" collide; emplace then keeps the first
        // entry.
        if (!project.events.emplace(std::stoi(id), (folder / sound).string()).second)
            return fail("event " + id + " is named twice");
    }
    if (!header) {
        reason = path + ": empty sound-event project";
        return false;
    }
    return true;
}

bool moSoundProject::read(const std::string& path, moSoundProject& project, std::string& reason) {
    std::vector<unsigned char> bytes;
    if (!moReadWholeFile(path, 1u << 20, bytes, reason)) {
        reason = path + ": " + reason;
        return false;
    }
    return parse(std::string(bytes.begin(), bytes.end()), path, project, reason);
}
