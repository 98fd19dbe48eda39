// What a movie file's own header states of its length, read from any bytes as the engine reads
// them on opening: where its content ends, a DSF's sample count, where the Ogg page or the MP4 box
// describing samples it ends inside ends, where an MP4's movie box ends, whether Ogg links are
// joined and how long they last, and whether an AVI or RealMedia file was written while streaming.
// The first four bytes pick, big-endian in 65536ths of the file after them, where the file is cut
// and from where its reads fail (all ones: uncut, none fail). A walk never reads at or past the end
// of the file it was given, a cut page or box never ends before the file does, and no length is
// below -1 (UBSan catches a sum that overflows).

#include "platform/media/StatedLengths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

constexpr size_t kHead = 4;
// As much of the file's start and end as the engine reads for what its headers state.
constexpr size_t kHeadBytes = 64 * 1024;

// The file as it is read: cut short, and its reads from `failsFrom` on failing (none read).
struct CutFile {
    std::span<const uint8_t> bytes;
    int64_t failsFrom = INT64_MAX;

    std::vector<uint8_t> Read(int64_t at, size_t size) const {
        if (at < 0 || at >= int64_t(bytes.size())) {
            std::abort(); // asked for what lies outside the file
        }
        if (at + int64_t(size) > failsFrom) {
            return {};
        }
        const size_t count = std::min(size, bytes.size() - size_t(at));
        return {bytes.begin() + at, bytes.begin() + at + std::ptrdiff_t(count)};
    }
};

constexpr int kAll = 0xFFFF;

int Pick(const uint8_t* pick) {
    return pick[0] << 8 | pick[1];
}

int64_t Share(int pick, size_t size) {
    return pick == kAll ? INT64_MAX : int64_t(size) * pick / 65536;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHead) {
        return 0;
    }
    const std::span<const uint8_t> whole(data + kHead, size - kHead);
    const int64_t cut = std::min<int64_t>(Share(Pick(data), whole.size()), int64_t(whole.size()));
    const CutFile file{whole.first(size_t(cut)), Share(Pick(data + 2), whole.size())};
    const int64_t length = int64_t(file.bytes.size());
    if (length == 0) {
        return 0;
    }
    const std::vector<uint8_t> head = file.Read(0, kHeadBytes);
    (void)zr::media::StatedContentBytes(head);
    if (zr::media::DsfSampleFrames(head) < -1) {
        std::abort();
    }
    const int64_t pageEnd = zr::media::OggCutPageEnd(
        head, length, [&file](int64_t at, size_t bytes) { return file.Read(at, bytes); });
    if (pageEnd != -1 && pageEnd <= length) {
        std::abort();
    }
    const int64_t boxEnd = zr::media::Mp4CutBoxEnd(
        length, [&file](int64_t at, size_t bytes) { return file.Read(at, bytes); });
    if (boxEnd != -1 && boxEnd <= length) {
        std::abort();
    }
    if (zr::media::Mp4BoxEnd(
            length, [&file](int64_t at, size_t bytes) { return file.Read(at, bytes); }, "moov") <
        -1) {
        std::abort();
    }
    const int64_t tailAt = std::max<int64_t>(length - int64_t(kHeadBytes), 0);
    (void)zr::media::OggLinksChained(head, file.Read(tailAt, kHeadBytes), tailAt);
    if (zr::media::OggChainMicros(length, [&file](int64_t at, size_t bytes) {
            return file.Read(at, bytes);
        }) < zr::media::kOggChainUnreadable) {
        std::abort();
    }
    (void)zr::media::WrittenStreaming(head);
    return 0;
}
