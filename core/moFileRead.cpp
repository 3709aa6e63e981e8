/*
 * Opens the path once, checks type and size on that descriptor, then reads exactly that many
 * bytes. A refusal before the read leaves the caller's vector untouched; a failed read leaves it
 * resized and partly filled.
 */
#include "core/moFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool moReadWholeFile(const std::string& path, std::uint64_t maxBytes,
                     std::vector<unsigned char>& bytes, std::string& reason) {
    // Opened without blocking, so that a pipe in the file's place cannot
    // hold the reader; then only a regular file of at most maxBytes is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    // Closes the descriptor on every return below; it is declared after the open check, so it
    // never holds -1.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        reason = std::string("cannot read its size: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes) {
        reason = "too large (" + std::to_string(size) + " bytes, at most " +
                 std::to_string(maxBytes) + ")";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // One read may deliver less than asked, so the loop continues from done. An empty file skips
    // it and succeeds.
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::string("cannot read it: ") + std::strerror(errno);
            return false;
        }
        // The file ended before the size found earlier, for example because it was shortened
        // meanwhile.
        if (n == 0) {
            reason = "cannot read it whole";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
