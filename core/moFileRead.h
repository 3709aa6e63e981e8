#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file into memory. Refuses what is not a regular file (a
// folder, a device, a pipe) and files larger than maxBytes, so that a bad
// path can neither hang the reader nor exhaust memory; false with a reason.
bool moReadWholeFile(const std::string& path, std::uint64_t maxBytes,
                     std::vector<unsigned char>& bytes, std::string& reason);
