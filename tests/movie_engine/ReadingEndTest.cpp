// The one decision of whether reading met the end of a file's streams or the file could not be
// read on: each reason, in the order it is decided, the allowance for a header that states a
// little more than a whole file holds, both ways, and what is no proof of a cut.

#include "platform/media/AvReading.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>

namespace zr::media {
namespace {

// A file of 10,000 bytes when it was opened, whose header states 10,000.
constexpr FileFacts kOpened{{.size = 10000}, 10000};
// One of 9,000 whose header states 10,000.
constexpr FileFacts kShort{{.size = 9000}, 10000};
// One of 10,000 that states no length (a transport stream).
constexpr FileFacts kUnstated{{.size = 10000}, -1};
// One whose index lists every sample's place (an MP4).
constexpr FileFacts kIndexed{
    .opened = {.size = 10000}, .statedBytes = -1, .everySampleIndexed = true};

struct EndCase {
    const char* name;
    EndSeen seen;
    ReadingEnd want;
    FileFacts facts = kOpened;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

EndSeen Seen(int64_t size) {
    EndSeen seen;
    seen.size = size;
    return seen;
}

EndSeen With(EndSeen seen, void (*change)(EndSeen&)) {
    change(seen);
    return seen;
}

const EndCase kCases[] = {
    {"intact", Seen(10000), ReadingEnd::Ended},
    // A file written over is not trusted to have ended, though its streams seem read through.
    {"replaced", With(Seen(10000), [](EndSeen& s) { s.replaced = s.readToEnds = true; }),
     ReadingEnd::Replaced},
    {"read error", With(Seen(10000), [](EndSeen& s) { s.readError = true; }),
     ReadingEnd::ReadError},
    {"stuck", With(Seen(10000), [](EndSeen& s) { s.stuck = true; }), ReadingEnd::Stuck},
    {"shrunk", With(Seen(9999), [](EndSeen& s) { s.replaced = true; }), ReadingEnd::Shrunk},
    // Memory does not change, but a size short of the opening's is a change all the same.
    {"shorter than when opened", Seen(9999), ReadingEnd::Shrunk},
    {"index past the end", With(Seen(10000), [](EndSeen& s) { s.indexEnd = 10001; }),
     ReadingEnd::IndexPastEnd},
    // A sample an index of every sample lists past the end is lost though the streams in use
    // were read to their ends (the sound of a movie whose last pictures were cut); a packet a
    // demuxer noted as it read it (an AVI without its index) tells only of streams not read
    // through.
    {"every sample indexed, one past the end of streams read through",
     With(Seen(10000),
          [](EndSeen& s) {
              s.readToEnds = true;
              s.indexEnd = 10001;
          }),
     ReadingEnd::IndexPastEnd, kIndexed},
    {"a packet noted past the end of streams read through",
     With(Seen(10000),
          [](EndSeen& s) {
              s.readToEnds = true;
              s.indexEnd = 10001;
          }),
     ReadingEnd::Ended, kUnstated},
    // A failure before the streams' ends is told before the index.
    {"read error where the index runs past the end",
     With(Seen(10000),
          [](EndSeen& s) {
              s.readError = true;
              s.indexEnd = 10001;
          }),
     ReadingEnd::ReadError},
    // The allowance both ways: missing as much as a whole file may lack, and a microsecond more.
    {"over-stated within the allowance",
     With(Seen(10000),
          [](EndSeen& s) {
              s.missing = 5000;
              s.overstatement = 5000;
          }),
     ReadingEnd::Ended},
    {"short past the allowance",
     With(Seen(10000),
          [](EndSeen& s) {
              s.missing = 5001;
              s.overstatement = 5000;
          }),
     ReadingEnd::ShortOfStated},
    // A header that counts samples of which none decode: every byte is there, the sound is not.
    {"nothing decoded of a stated count",
     With(Seen(10000),
          [](EndSeen& s) {
              s.missing = INT64_MAX / 2;
              s.overstatement = 46440;
          }),
     ReadingEnd::ShortOfStated},
    // What follows the streams' last packets is no part of them.
    {"failure after the streams' ends",
     With(Seen(9000),
          [](EndSeen& s) {
              s.readToEnds = true;
              s.readError = true;
              s.stuck = true;
          }),
     ReadingEnd::Ended, kShort},
    // A file shorter than it was is another file: the read error it meets is no reason of its own.
    {"read error in a shrunk file", With(Seen(9000), [](EndSeen& s) { s.readError = true; }),
     ReadingEnd::Shrunk},
    {"size unknown", Seen(-1), ReadingEnd::Ended},
    // Streams read to the lengths a demuxer took from what is there (an AVI without its index)
    // are short of what the header states all the same.
    {"read to lengths taken from what is there",
     With(Seen(9000),
          [](EndSeen& s) {
              s.readToEnds = true;
              s.missing = 9000;
              s.overstatement = 300;
          }),
     ReadingEnd::ShortOfStated, kShort},
    {"read error in a file short of its header",
     With(Seen(9000), [](EndSeen& s) { s.readError = true; }), ReadingEnd::ReadError, kShort},
    // A file that states no length ends with its last packet, whatever that holds.
    {"no length stated", Seen(10000), ReadingEnd::Ended, kUnstated},
    {"no length stated, read error", With(Seen(10000), [](EndSeen& s) { s.readError = true; }),
     ReadingEnd::ReadError, kUnstated},
};

class ReadingEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(ReadingEnds, AreDecidedWithTheirReason) {
    const EndCase& c = GetParam();
    EXPECT_EQ(ReadingEndName(c.want), std::string(ReadingEndName(JudgeEnd(c.facts, c.seen))));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingEnds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = std::isalnum(uint8_t(ch)) ? ch : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace zr::media
