#include "core/moFileRead.h"

#include <filesystem>
#include <fstream>

namespace {

// It exists, is a regular file (not a folder, a device, a pipe) and holds at
// most maxBytes; answers its size, or false with a reason.
bool checkFileToRead(const std::string& path, std::uint64_t maxBytes, std::uint64_t& size,
                     std::string& reason) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        reason = "cannot open the file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        reason = "not a regular file";
        return false;
    }
    size = std::filesystem::file_size(path, error);
    if (error) {
        reason = "cannot read its size";
        return false;
    }
    if (size > maxBytes) {
        reason = "too large (" + std::to_string(size) + " bytes, at most " +
                 std::to_string(maxBytes) + ")";
        return false;
    }
    return true;
}

} // namespace

bool moReadWholeFile(const std::string& path, std::uint64_t maxBytes,
                     std::vector<unsigned char>& bytes, std::string& reason) {
    std::uint64_t size = 0;
    if (!checkFileToRead(path, maxBytes, size, reason))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = "cannot open the file";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (static_cast<std::uint64_t>(file.gcount()) != size) {
        reason = "cannot read it whole";
        return false;
    }
    return true;
}
