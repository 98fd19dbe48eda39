#pragma once

// What the real files' runner found: the table of cases known to deviate from what ffmpeg gives
// (real-files-known-faults.tsv beside the tests, which only shrinks), its regeneration, and the
// report of every reader's outcome written into the build folder with a summary of counts.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zr::media_test {

// A file, its variant ("whole", "cut50"...) and a reader.
using CaseKey = std::tuple<std::string, std::string, std::string>;

struct KnownFault {
    std::string happens; // what the reader does
    std::string cause;   // one line on why
    // Seen to deviate in some runs and not in others (the table's `happens` starts with
    // kAtTimes): how the same bytes end still hangs on the timing, a fault of its own, so the
    // row stays listed whether or not this run meets it.
    bool atTimes = false;
};
inline constexpr std::string_view kAtTimes = "at times: ";

// The table: by case. Lines starting with '#' and the column names are skipped.
const std::map<CaseKey, KnownFault>& knownFaults();

// Where ZR_REAL_FILES_FAULTS names a file, a deviation is added to it as a row of the table
// (keeping the cause the table gives it), so the table can be made again from a run.
void NoteDeviation(const CaseKey& key, const std::string& happens);

// One reader's outcome on one file and variant: a row of the report.
struct ReportRow {
    CaseKey key;
    std::string outcome; // "ok", "failed", "n/a" or the deviation
    int64_t samples = -1;
    int64_t ffmpegSamples = -1;
    int64_t pictures = -1;
    int64_t ffmpegPictures = -1;
    std::string reason;
    bool deviates = false;
};

// Collects a suite's rows in this process and, at its end (Finish), writes them into the build
// folder (real-files-report/<suite>.<shard>.tsv) and prints a summary of counts: files whole in
// every reader, and failing readers by reason; once every shard of the run (the shards one process
// started) has written its part, the last writes the whole report (<suite>.tsv) and prints the
// summary of all.
class RealFilesReport {
public:
    static RealFilesReport& Get();
    void Add(ReportRow row);
    void Finish(const std::string& suite);

private:
    std::vector<ReportRow> rows_;
};

} // namespace zr::media_test
