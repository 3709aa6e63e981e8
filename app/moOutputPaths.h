#pragma once

#include <string>
#include <vector>

struct moOptions;

// The files a run writes are named from the folder it was started in.

// Makes every file name of the options absolute (from the working directory)
// and the data folder too, before the run moves into its data folder.
void makeOptionPathsAbsolute(moOptions& options);
// The same for a command line (argv[1..]): the values of options that name
// files or folders become absolute, so that a restart (--loop, the Left key)
// from inside the data folder names the same files.
std::vector<std::string> withAbsolutePaths(std::vector<std::string> arguments);
// False, with one line, when two outputs of the run would write the same
// file (or device, but /dev/null); their writes would be interleaved.
bool checkOutputsDistinct(const moOptions& options, std::string& error);
// The pictures a run with --screenshot writes: one per --screenshot-at time,
// else the one file named.
std::vector<std::string> screenshotFiles(const moOptions& options);
// Whether `path` is the file or device the standard output writes to.
bool isStandardOutput(const std::string& path);
