#pragma once

#include <cstdio>
#include <string>

// A file the run writes for its user, written so that a file of that name is
// only ever replaced by a complete one: the bytes go to a temporary file with
// a unique name beside the target, and `commit` checks that every write
// succeeded before it renames the temporary file over the target. Until then
// (and after `discard`, or when the object goes without a commit) the old
// file stays as it was. A target that exists and is no regular file (a
// terminal, a pipe, /dev/null), and any name under /dev or /proc
// (/dev/stdout), is written directly.
class moOutputFile {
public:
    moOutputFile() = default;
    ~moOutputFile();
    moOutputFile(const moOutputFile&) = delete;
    moOutputFile& operator=(const moOutputFile&) = delete;

    // Makes the temporary file (or opens the device). False, with the reason,
    // when the target is a folder or its folder cannot take a new file.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr || !writePath_.empty(); }
    // The stream to write to (null before open).
    std::FILE* file() const { return file_; }
    // For writers that take a file name: the name to write to. Call
    // `closeStream` first so that the writer finds the file closed.
    const std::string& writePath() const { return writePath_; }
    void closeStream();
    const std::string& path() const { return path_; }
    // Flushes, checks and puts the file in place. False, with the reason,
    // when a write failed: the target is then untouched and the temporary
    // file removed.
    bool commit(std::string& error);
    // Removes the temporary file; the target is untouched.
    void discard();

    // Whether `path` names an existing file that is no regular file (a
    // device or a pipe): such a target is written directly.
    static bool isDevice(const std::string& path);
    // Checks that `path` can be written the way `open` writes it, leaving no
    // file behind. False, with the reason.
    static bool probe(const std::string& path, std::string& error);
    // Makes a new, empty file of a unique name beside `target`
    // (".NAME.XXXXXX" + suffix) with the permissions a plain fopen would
    // give; answers its descriptor and name, or -1 with the reason.
    static int makeTemporaryBeside(const std::string& target, const std::string& suffix,
                                   std::string& made, std::string& error);

private:
    std::string path_;
    std::string writePath_;
    std::FILE* file_ = nullptr;
    bool direct_ = false;
    bool failed_ = false;
};
