#pragma once

// A disk that cannot read one file past a byte: while a FailingReads is alive, every read(2) or
// pread(2) of that file (through any opening of it) that would reach byte `readable` or further
// gets the bytes before it and then fails with EIO. The program's own read(2) and pread(2) stand
// in for the C library's, so the libraries it loads read through them too (the movie engine
// reads files so); a program that uses it links zr_failing_reads.

#include <cstdint>
#include <filesystem>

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

} // namespace zr::test
