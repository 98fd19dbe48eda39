#pragma once
// The leading bytes of a movie fuzz input, then the movie file itself:
//   [0] the port's width, [1] its height (Side: 1 to 128 one by one, then up to 3,969),
//   [2] how the file is read (Reading, modulo 4); bit 2, whether its fault strikes late (once
//       the readers have read some of it); bits 3 and 4, what is written over the file in place
//       after its fault (Afterwards, modulo 3); bits 5 and 6, when (Moment); bit 7, whether
//       three more leading bytes follow,
//   [3..4] the cut point, big-endian, in 65536ths of the file,
//   [5] bits 0 and 1, when a cut or failing reads strike (CutWhen, modulo 3), bits 2 to 7, which
//       of the lengths the file states is stated otherwise (FuzzStatedSizes.h, modulo their
//       count), [6] and [7] how (Restated's `how` and `step`).
// The port is kept under a number of pixels, its height giving way, so each input stays cheap.

#include "FuzzScratch.h"
#include "FuzzStatedSizes.h"
#include "platform/media/MovieExport.h"
#include "tests/support/FailingReads.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zr::fuzz {

namespace media = zr::media;

// How the movie file is read once it is open.
enum class Reading { Bytes, File, CutFile, FailingFile };
// What is written over the file in place after its fault: nothing, its own bytes with those from
// the cut point on turned (another file of the same layout), or its own bytes whole again.
enum class Afterwards { Nothing, Rewritten, Restored };
// When, as the movie's readers go: before the first frame and sound read after the fault, before
// the sound reads, or before it plays.
enum class Moment { BeforeFrames, BeforeSound, BeforePlaying };
// When the cut or the failing reads strike: once the file is open (or late, Reading's bit 2);
// before it is opened; or, for a cut, at the first read that reaches the cut point, whoever reads
// (opening, measuring, a reader's thread), and for failing reads, while it opens only, working
// again after.
enum class CutWhen { Open, BeforeOpen, AtRead };

struct MovieInput {
    int width = 1;
    int height = 1;
    Reading reading = Reading::Bytes;
    bool late = false;
    Afterwards afterwards = Afterwards::Nothing;
    Moment moment = Moment::BeforeFrames;
    CutWhen cutWhen = CutWhen::Open;
    int64_t cutAt = 0; // a byte of the file
    std::vector<uint8_t> file;

    // The bytes there when the movie is opened.
    std::span<const uint8_t> Opened() const {
        const bool cut = cutWhen == CutWhen::BeforeOpen &&
                         (reading == Reading::Bytes || reading == Reading::CutFile);
        return std::span(file).first(cut ? size_t(cutAt) : file.size());
    }
};

constexpr size_t kMovieInputHead = 5;
constexpr size_t kMovieInputMore = 3;

// States one of the file's lengths otherwise, as the three further leading bytes say.
inline void Restate(const uint8_t* more, std::vector<uint8_t>& file) {
    const std::vector<StatedSize> sizes = StatedSizesOf(file);
    if (sizes.empty()) {
        return;
    }
    const StatedSize& size = sizes[(more[0] >> 2) % sizes.size()];
    size.Write(file, Restated(size.Read(file), size.Most(), more[1], int8_t(more[2])));
}

inline int PortSide(uint8_t pick) {
    return pick < 128 ? 1 + pick : 1 + (pick - 127) * 31;
}

inline std::optional<MovieInput> ReadMovieInput(const uint8_t* data, size_t size, long maxPixels) {
    const bool more = size > 2 && (data[2] & 0x80);
    const size_t head = kMovieInputHead + (more ? kMovieInputMore : 0);
    if (size < head) {
        return std::nullopt;
    }
    MovieInput input;
    input.width = PortSide(data[0]);
    input.height = std::max(1L, std::min<long>(PortSide(data[1]), maxPixels / input.width));
    input.reading = Reading(data[2] % 4);
    input.late = data[2] & 4;
    input.afterwards = Afterwards((data[2] >> 3 & 3) % 3);
    input.moment = Moment((data[2] >> 5 & 3) % 3);
    input.file.assign(data + head, data + size);
    input.cutAt = int64_t(input.file.size()) * (data[3] << 8 | data[4]) / 65536;
    if (more) {
        input.cutWhen = CutWhen(data[kMovieInputHead] % 4 % 3);
        Restate(data + kMovieInputHead, input.file);
    }
    return input;
}

// Writes the input's file to `file`, last written an hour ago: whatever the file system's clock
// tick, a write over it since moves its time.
inline void WriteAged(const ScratchFile& file, const MovieInput& input) {
    const std::span<const uint8_t> bytes = input.Opened();
    file.Write(bytes.data(), bytes.size());
    std::error_code error;
    std::filesystem::last_write_time(
        file.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), error);
}

// The file's fault, struck once it is open (or before, as CutWhen says): cut short at the cut
// point, or its reads failing from there on until this ends; and what is written over it after
// (Afterwards).
class FileFault {
public:
    FileFault(std::string path, const MovieInput& input) : path_(std::move(path)), input_(input) {}

    // Whether the file was written over in place.
    bool Changed() const { return changed_; }

    // Writes the file over in place as the input says, once.
    void Change() {
        if (changed_ || input_.afterwards == Afterwards::Nothing) {
            return;
        }
        changed_ = true;
        std::string bytes(input_.file.begin(), input_.file.end());
        if (input_.afterwards == Afterwards::Rewritten) {
            for (size_t i = size_t(input_.cutAt); i < bytes.size(); ++i) {
                bytes[i] = char(~bytes[i]);
            }
        }
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Before the file is opened: its reads failing from the cut point, or the cut armed for the
    // first read that reaches it (a cut before the opening was written so: MovieInput::Opened).
    void BeforeOpen() {
        if (input_.cutWhen == CutWhen::Open) {
            return;
        }
        if (input_.reading == Reading::FailingFile) {
            failing_.emplace(path_, input_.cutAt);
        } else if (input_.reading == Reading::CutFile && input_.cutWhen == CutWhen::AtRead) {
            cutting_.emplace(path_, input_.cutAt, [path = path_, at = input_.cutAt] {
                std::error_code error;
                std::filesystem::resize_file(path, uint64_t(at), error);
            });
        }
    }

    // Once the file is open: the fault, or, reads having failed while it opened, their end.
    void Strike() {
        if (struck_) {
            return;
        }
        struck_ = true;
        if (input_.cutWhen == CutWhen::AtRead && input_.reading == Reading::FailingFile) {
            failing_.reset();
            return;
        }
        if (input_.cutWhen != CutWhen::Open) {
            return;
        }
        if (input_.reading == Reading::CutFile) {
            std::error_code error;
            std::filesystem::resize_file(path_, uint64_t(input_.cutAt), error);
        } else if (input_.reading == Reading::FailingFile) {
            failing_.emplace(path_, input_.cutAt);
        }
    }

private:
    std::string path_;
    const MovieInput& input_;
    bool struck_ = false;
    bool changed_ = false;
    std::optional<zr::test::FailingReads> failing_;
    std::optional<zr::test::ChangeOnRead> cutting_;
};

// A private folder for export outputs, so that what an export leaves behind can be seen.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The names in it.
    size_t Count() const {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_)) {
            ++count;
        }
        return count;
    }

private:
    std::filesystem::path path_;
};

// An export that fails leaves nothing, not even its temporary file; one that is done leaves only
// its output, removed here for the next input.
inline void CheckExportLeft(const ScratchFolder& folder, const std::filesystem::path& output,
                            media::ExportStatus status) {
    const bool done = status == media::ExportStatus::Done;
    if (folder.Count() != (done ? 1u : 0u) || std::filesystem::exists(output) != done) {
        std::abort();
    }
    std::filesystem::remove(output);
}

// Exports the input's file with its fault struck at the first progress report (the source is
// open by then), at a later one (`late`: its readers are on their way) or before, and the file
// written over after it at that report, stopped after `maxReports` of them, and checks what it
// left.
inline media::ExportStatus ExportChecked(const MovieInput& input,
                                         const media::MovieExportOptions& options, int maxReports) {
    static const ScratchFile source("zr-fuzz-export-");
    static const ScratchFolder folder("zr-fuzz-export-out-");
    WriteAged(source, input);
    const std::filesystem::path output = folder.path() / "exported";
    // An export reads no memory: there, reads fail from the cut point before it opens the file,
    // since a small file is read whole while it opens.
    MovieInput failing = input;
    if (input.reading == Reading::Bytes) {
        failing.reading = Reading::FailingFile;
        failing.cutWhen = CutWhen::Open;
    }
    FileFault fault(source.path(), failing);
    fault.BeforeOpen();
    if (input.reading == Reading::Bytes) {
        fault.Strike();
    }
    constexpr int kLateReport = 3;
    int reports = 0;
    const media::ExportStatus status =
        media::ExportMovie(source.path(), output.string(), options, false, [&](double) {
            if (!input.late || reports + 1 >= kLateReport) {
                fault.Strike();
                fault.Change();
            }
            return ++reports < maxReports;
        });
    CheckExportLeft(folder, output, status);
    return status;
}

} // namespace zr::fuzz
