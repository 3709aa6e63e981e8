/*
 * Writes an output through a temporary file that commit renames over the target, or straight into
 * a device. The path runs from open through writing, by the stream or by name, to commit. A
 * non-empty writePath_ marks an output still pending, and direct_ decides whether that name may be
 * unlinked or renamed. Failure and destruction both end in discard, which can be called
 * repeatedly.
 */
#include "core/moOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The permissions a plain fopen would give a new file.
mode_t newFileMode() {
    // umask can be read only by setting it, so the old mask is put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

moOutputFile::~moOutputFile() {
    discard();
}

bool moOutputFile::isDevice(const std::string& path) {
    // /dev/stdout and /proc/self/fd/N name a stream even when it goes to a
    // regular file: no file can be made beside them.
    std::error_code ec;
    const std::string absolute = fs::absolute(path, ec).string();
    if (absolute.starts_with("/dev/") || absolute.starts_with("/proc/"))
        return true;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool moOutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    failed_ = false;
    struct stat st {};
    // Caught here because the temporary file could be made beside a folder, and the rename would
    // fail only after all the writing.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "is a folder";
        return false;
    }
    if (isDevice(path)) {
        direct_ = true;
        writePath_ = path;
        file_ = std::fopen(path.c_str(), "w");
        if (file_ == nullptr) {
            error = std::strerror(errno);
            writePath_.clear();
            return false;
        }
        return true;
    }
    direct_ = false;
    std::string made;
    const int fd = makeTemporaryBeside(path, "", made, error);
    if (fd < 0)
        return false;
    writePath_ = made;
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        error = std::strerror(errno);
        // No stream owns the descriptor yet, so it is closed by hand; discard then unlinks the
        // file through writePath_.
        close(fd);
        discard();
        return false;
    }
    return true;
}

void moOutputFile::closeStream() {
    if (file_ == nullptr)
        return;
    // Buffered bytes may fail only when flushed, and ferror reports earlier failed writes. The
    // result stays in failed_ for commit, while writePath_ is kept so that isOpen still holds.
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0)
        failed_ = true;
    if (std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
}

bool moOutputFile::commit(std::string& error) {
    if (!isOpen()) {
        error = "was not opened";
        return false;
    }
    // Cleared so that a write failure from long before is not explained by an unrelated old error.
    errno = 0;
    closeStream();
    if (failed_) {
        error = errno != 0 ? std::strerror(errno) : "a write failed";
        discard();
        return false;
    }
    // Both names lie in the same folder, so the rename replaces the target in one step.
    if (!direct_ && std::rename(writePath_.c_str(), path_.c_str()) != 0) {
        error = std::strerror(errno);
        discard();
        return false;
    }
    // With the name forgotten, the destructor has nothing left to unlink.
    writePath_.clear();
    return true;
}

void moOutputFile::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // A direct target is the user's own device and must never be unlinked.
    if (!direct_ && !writePath_.empty())
        unlink(writePath_.c_str());
    writePath_.clear();
}

int moOutputFile::makeTemporaryBeside(const std::string& target, const std::string& suffix,
                                      std::string& made, std::string& error) {
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string pattern =
        (folder / ("." + path.filename().string() + ".XXXXXX" + suffix)).string();
    // mkstemps overwrites the X characters in place, so it needs a writable, null-terminated copy.
    // Target "out/a.png" with suffix ".png" gives the pattern "out/.a.png.XXXXXX.png".
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // mkstemps creates the file readable and writable by its owner alone.
    fchmod(fd, newFileMode());
    made = name.data();
    return fd;
}

bool moOutputFile::probe(const std::string& path, std::string& error) {
    if (isDevice(path)) {
        // A device is opened as it is; nothing is created.
        std::FILE* f = std::fopen(path.c_str(), "a");
        if (f == nullptr) {
            error = std::strerror(errno);
            return false;
        }
        std::fclose(f);
        return true;
    }
    // Its destructor removes the temporary file on return.
    moOutputFile file;
    return file.open(path, error);
}
