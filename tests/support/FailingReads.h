#pragma once

// Reads of one file that meet a fault from a chosen byte on. A disk that cannot read it past a
// byte: while a FailingReads is alive, every read(2) or pread(2) of that file (through any opening
// of it) that would reach byte `readable` or further gets the bytes before it and then fails with
// EIO. A file changed on its way: while a ChangeOnRead is alive, the first read of that file that
// would reach byte `at` first runs the change (on the reading thread), then reads what is there
// now. The program's own read(2) and pread(2) stand in for the C library's, so the libraries it
// loads read through them too (the movie engine reads files so); a program that uses them links
// zr_failing_reads.

#include <cstdint>
#include <filesystem>
#include <functional>

namespace zr::test {

class FailingReads {
public:
    FailingReads(const std::filesystem::path& file, int64_t readable);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // How many reads failed so far.
    static int Failures();
};

class ChangeOnRead {
public:
    // `change` must not read the file itself (it would run before its own read).
    ChangeOnRead(const std::filesystem::path& file, int64_t at, std::function<void()> change);
    ~ChangeOnRead();
    ChangeOnRead(const ChangeOnRead&) = delete;
    ChangeOnRead& operator=(const ChangeOnRead&) = delete;

    // Whether the change was run.
    static bool Made();
};

} // namespace zr::test
