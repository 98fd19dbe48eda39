/*
 * Reads the known-faults table once from the source tree, appends deviations as table rows to a
 * file named by an environment variable, and gathers a suite's report rows so they can be written
 * per shard. Finish writes this shard's part through a rename, prints its summary, then checks
 * every shard's part of the suite. If each part starts with the same run header and none was
 * written after this one, this shard joins them into the suite's whole report. The run header
 * comes from the parent process's id and start time, so parts left by an earlier run are never
 * joined. Rows are tab-separated with empty cells kept.
 */
#include "RealFileFaults.h"

#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace zr::media_test {

namespace fs = std::filesystem;

namespace {

// The path is fixed at build time from ZR_SOURCE_DIR, so the table is read from the source tree
// whatever the working directory.
constexpr const char* kTable = ZR_SOURCE_DIR "/tests/media/real-files-known-faults.tsv";
// Heads every part and whole report; Finish also searches for it to find where a part's rows
// begin.
constexpr const char* kColumns =
    "file\tvariant\treader\toutcome\tsamples\tffmpeg_samples\tpictures\tffmpeg_pictures\treason\t"
    "deviation\n";

// Splits on every tab: "a\t\tb" gives three fields with an empty middle, a trailing tab gives an
// empty last field, and a line without tabs gives one field.
std::vector<std::string> Fields(const std::string& line) {
    // Empty cells count, the last one too.
    std::vector<std::string> fields(1);
    for (const char ch : line) {
        if (ch == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

// A later row with the same file, variant and reader replaces an earlier one; atTimes is set when
// the happens cell begins with kAtTimes.
std::map<CaseKey, KnownFault> ReadTable() {
    std::map<CaseKey, KnownFault> table;
    std::istringstream lines(test::readFile(kTable));
    for (std::string line; std::getline(lines, line);) {
        const auto fields = Fields(line);
        if (line.empty() || line.starts_with("#") || fields.size() < 5 || fields[0] == "file") {
            continue;
        }
        table[{fields[0], fields[1], fields[2]}] = {fields[3], fields[4],
                                                    fields[3].starts_with(kAtTimes)};
    }
    return table;
}

// The shards of one run are started by one process (CTest, a shell): its number and the time it
// started tell the run from any other.
std::string RunId() {
    const pid_t parent = ::getppid();
    const std::string stat = test::readFile("/proc/" + std::to_string(parent) + "/stat");
    // The fields after the program's name, which may hold spaces; the start time is the 20th.
    std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 1)));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return std::to_string(parent) + ":" + field;
}

std::string Shard(const char* variable, const char* otherwise) {
    const char* value = std::getenv(variable);
    // An unset or empty variable gives the fallback, so an unsharded run counts as shard 0 of 1.
    return value && *value ? value : otherwise;
}

// Ten cells in the order of kColumns; the last is "deviates" or empty.
std::string RowLine(const ReportRow& row) {
    const auto& [file, variant, reader] = row.key;
    std::ostringstream line;
    line << file << '\t' << variant << '\t' << reader << '\t' << row.outcome << '\t' << row.samples
         << '\t' << row.ffmpegSamples << '\t' << row.pictures << '\t' << row.ffmpegPictures << '\t'
         << row.reason << '\t' << (row.deviates ? "deviates" : "") << '\n';
    return line.str();
}

// The summary of a report's rows (its lines without the first).
std::string Summary(const std::string& suite, const std::vector<std::vector<std::string>>& rows) {
    // A file and variant counts as whole only while no reader's row failed: emplace keeps the
    // first value, and each later row ANDs into it.
    std::map<std::pair<std::string, std::string>, bool> whole; // by file and variant
    std::map<std::string, int> failing;                        // by reader and reason
    int deviating = 0;
    for (const auto& fields : rows) {
        // Blank lines arrive from ReportRows as one-field rows and are dropped here.
        if (fields.size() < 10) {
            continue;
        }
        const bool failed = fields[3] == "failed";
        auto [at, added] = whole.emplace(std::pair{fields[0], fields[1]}, !failed);
        at->second = at->second && !failed;
        if (failed) {
            // Keyed by reader and reason, "?" when the reason is empty: two export rows failing
            // with ReadFailed print as "export ReadFailed x2;".
            ++failing[fields[2] + " " + (fields[8].empty() ? "?" : fields[8])];
        }
        deviating += fields[9] == "deviates";
    }
    int wholeCount = 0;
    for (const auto& [key, fine] : whole) {
        wholeCount += fine;
    }
    std::ostringstream line;
    line << suite << ": " << whole.size() << " files (with their variant), " << wholeCount
         << " whole in every reader; " << deviating << " readers deviate from ffmpeg; failing:";
    for (const auto& [reason, count] : failing) {
        line << ' ' << reason << " x" << count << ';';
    }
    return line.str();
}

std::vector<std::vector<std::string>> ReportRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Drops the run line and the column header; every other line, blank ones too, becomes a
        // row.
        if (!line.starts_with("#") && !line.starts_with("file\t")) {
            rows.push_back(Fields(line));
        }
    }
    return rows;
}

// Written under another name first, so that a shard never reads half of another's part.
bool WriteWhole(const fs::path& path, const std::string& text) {
    const fs::path partial = path.string() + ".partial";
    std::error_code ec;
    if (!test::writeFile(partial, text)) {
        return false;
    }
    // The rename replaces any part already there, so a reader sees either the old file or the
    // whole new one.
    fs::rename(partial, path, ec);
    return !ec;
}

} // namespace

// Read on first call and kept for the process; later edits to the table file are not seen.
const std::map<CaseKey, KnownFault>& knownFaults() {
    static const std::map<CaseKey, KnownFault> table = ReadTable();
    return table;
}

void NoteDeviation(const CaseKey& key, const std::string& happens) {
    // With no file named, deviations are not recorded anywhere.
    const char* out = std::getenv("ZR_REAL_FILES_FAULTS");
    if (!out || !*out) {
        return;
    }
    const auto known = knownFaults().find(key);
    const auto& [file, variant, reader] = key;
    const std::string line = file + '\t' + variant + '\t' + reader + '\t' + happens + '\t' +
                             (known != knownFaults().end() ? known->second.cause : "?") + '\n';
    // Shards add to one file side by side: each row goes in one write.
    const int fd = ::open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    }
}

// One report per process, so every test of a suite adds to the same rows.
RealFilesReport& RealFilesReport::Get() {
    static RealFilesReport report;
    return report;
}

void RealFilesReport::Add(ReportRow row) {
    rows_.push_back(std::move(row));
}

void RealFilesReport::Finish(const std::string& suite) {
    // Taking the rows empties the report, so a second Finish with nothing added writes nothing.
    const std::vector<ReportRow> rows = std::exchange(rows_, {});
    if (rows.empty()) {
        return;
    }
    const std::string total = Shard("GTEST_TOTAL_SHARDS", "1");
    const fs::path folder = fs::current_path() / "real-files-report";
    const std::string run = "# run " + RunId() + "\n";
    std::string text = run + kColumns;
    for (const ReportRow& row : rows) {
        text += RowLine(row);
    }
    // For suite "wav", index 2 of 4 shards this is "wav.2-of-4", written as wav.2-of-4.tsv.
    const std::string part = suite + "." + Shard("GTEST_SHARD_INDEX", "0") + "-of-" + total;
    if (!WriteWhole(folder / (part + ".tsv"), text)) {
        return;
    }
    std::printf("%s\n", Summary(part, ReportRows(text)).c_str());
    // The whole run's report, once every shard of it has written its part, by the last to.
    std::error_code ec;
    const auto written = fs::last_write_time(folder / (part + ".tsv"), ec);
    std::string whole;
    // Walks every shard's part, this one's included, in index order.
    for (int shard = 0; shard < std::atoi(total.c_str()); ++shard) {
        const fs::path path =
            folder / (suite + "." + std::to_string(shard) + "-of-" + total + ".tsv");
        const std::string other = test::readFile(path);
        // Stops when a part does not carry this run's header (not yet written, or from another
        // run) or was written after this one; that later shard does the joining instead.
        if (!other.starts_with(run) || fs::last_write_time(path, ec) > written) {
            return;
        }
        // Keeps only the rows, dropping the part's run line and column header.
        whole += other.substr(other.find(kColumns) + std::string(kColumns).size());
    }
    // The whole report gets a single column header and no run line.
    if (WriteWhole(folder / (suite + ".tsv"), kColumns + whole)) {
        std::printf("%s\n", Summary(suite + " (every shard)", ReportRows(whole)).c_str());
    }
}

} // namespace zr::media_test
