/*
 * Makes the paths in options absolute, both in the parsed structure and in a raw argument list, so
 * they name the same files after a change of working directory. It also lists the pictures a run
 * writes and refuses two outputs that lead to one file. Files are compared by device and inode
 * where they exist, so different spellings and links are seen through.
 */
#include "app/moOutputPaths.h"

#include "app/moOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The same options as the fields in makeOptionPathsAbsolute: a path option added to one belongs in
// the other.
constexpr std::string_view pathOptions[] = {"--data",         "--screenshot", "--trace-events",
                                            "--frame-hashes", "--profile",    "--benchmark-json",
                                            "--capture"};

std::string absolute(const std::string& path) {
    std::error_code ec;
    const fs::path made = fs::absolute(path, ec);
    return ec ? path : made.string();
}

// What identifies the file a path writes: the file itself when it exists
// (links and devices included), else its resolved name.
std::string identity(const std::string& path) {
    // stat follows links, so a link and its target get one identity. The "inode" and "name"
    // prefixes keep the two kinds of answer from matching by chance.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return "name " + (ec ? path : resolved.string());
}

} // namespace

void makeOptionPathsAbsolute(moOptions& options) {
    // Empty means the option was not given and has to stay empty.
    for (std::string* path :
         {&options.screenshot, &options.traceEvents, &options.profile, &options.benchmarkJson,
          &options.frameHashes, &options.capture, &options.dataDir})
        if (!path->empty())
            *path = absolute(*path);
}

std::vector<std::string> withAbsolutePaths(std::vector<std::string> arguments) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        for (std::string_view option : pathOptions) {
            if (arguments[i] == option && !arguments[i + 1].empty()) {
                arguments[i + 1] = absolute(arguments[i + 1]);
                // Steps over the value, so a folder or file named like an option is not taken for
                // one.
                ++i;
                break;
            }
        }
    }
    return arguments;
}

bool checkOutputsDistinct(const moOptions& options, std::string& error) {
    std::vector<std::pair<std::string, std::string>> outputs; // option, path
    const auto add = [&](const char* option, const std::string& path) {
        if (!path.empty())
            outputs.emplace_back(option, path);
    };
    add("--capture", options.capture);
    add("--trace-events", options.traceEvents);
    add("--frame-hashes", options.frameHashes);
    add("--profile", options.profile);
    add("--benchmark-json", options.benchmarkJson);
    for (const std::string& shot : screenshotFiles(options))
        add(options.screenshotTimes.empty() ? "--screenshot" : "--screenshot-at", shot);
    // Several outputs may go to /dev/null, which keeps nothing they could overwrite.
    const std::string null = identity("/dev/null");
    std::vector<std::string> ids;
    for (const auto& [option, path] : outputs)
        ids.push_back(identity(path));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (ids[i] == ids[j] && ids[i] != null) {
                error = outputs[i].first + " and " + outputs[j].first + " both write " +
                        outputs[j].second + ": give each its own file";
                return false;
            }
        }
    }
    return true;
}

// One name per requested time, in their order, or the plain file name when no times are given;
// empty without --screenshot.
std::vector<std::string> screenshotFiles(const moOptions& options) {
    std::vector<std::string> shots;
    if (options.screenshot.empty())
        return shots;
    for (float t : options.screenshotTimes)
        shots.push_back(screenshotPathAt(options.screenshot, t));
    if (options.screenshotTimes.empty())
        shots.push_back(options.screenshot);
    return shots;
}

// Also recognises a regular file the shell has redirected output to. A path that does not exist
// yet answers false.
bool isStandardOutput(const std::string& path) {
    struct stat file {
    }, out{};
    return stat(path.c_str(), &file) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
           file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}
