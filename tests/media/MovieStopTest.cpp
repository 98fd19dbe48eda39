// Each reason a movie stops before its end has its text in the string tables of both programs.

#include "media/ZR_MovieMessages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace zr::media_test {
namespace {

namespace media = zr::media;

// None has no text, so its number is 0; only the other reasons need an entry in each table.
TEST(MovieStopTest, EveryReasonHasItsTextInBothStringTables) {
    const media::MovieStop reasons[] = {media::MovieStop::FileUnreadable,
                                        media::MovieStop::PictureDamaged,
                                        media::MovieStop::SoundDamaged};
    EXPECT_EQ(0, ZR_MovieStopMessage(media::MovieStop::None));
    // Both tables are read from the source tree through ZR_SOURCE_DIR.
    for (const char* table : {"/resources/English.lproj/Localizable.strings",
                              "/authoring/resources/English.lproj/Localizable.strings"}) {
        std::ifstream in(std::string(ZR_SOURCE_DIR) + table);
        ASSERT_TRUE(in) << table;
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // Matches a line that starts with the number in quotes followed by = and an opening quote,
        // for example "3020" = ", and needs the newline before it, so an entry on a table's first
        // line is not found.
        auto has = [&](int number) {
            return text.find("\n\"" + std::to_string(number) + "\" = \"") != std::string::npos;
        };
        EXPECT_TRUE(has(kZR_MovieStopTitleMessage)) << table;
        for (const media::MovieStop reason : reasons) {
            EXPECT_TRUE(has(ZR_MovieStopMessage(reason))) << table << " " << int(reason);
        }
    }
}

// The numbers users' string tables hold stay where they are, whatever codes are added.
TEST(MovieStopTest, EachCodeKeepsItsStringNumber) {
    namespace media = zr::media;
    // The stop reasons take 3020 to 3022 after their title at 3019, the export statuses 3024 to
    // 3028 after their title at 3023; None, Done and Cancelled have no text and answer 0.
    const std::pair<media::MovieStop, int> stops[] = {{media::MovieStop::None, 0},
                                                      {media::MovieStop::FileUnreadable, 3020},
                                                      {media::MovieStop::PictureDamaged, 3021},
                                                      {media::MovieStop::SoundDamaged, 3022}};
    for (const auto& [stop, number] : stops) {
        EXPECT_EQ(number, ZR_MovieStopMessage(stop)) << int(stop);
    }
    const std::pair<media::ExportStatus, int> statuses[] = {
        {media::ExportStatus::Done, 0},
        {media::ExportStatus::Cancelled, 0},
        {media::ExportStatus::BadOptions, 3024},
        {media::ExportStatus::SourceUnreadable, 3025},
        {media::ExportStatus::EncodeFailed, 3026},
        {media::ExportStatus::WriteFailed, 3027},
        {media::ExportStatus::ReadFailed, 3028}};
    for (const auto& [status, number] : statuses) {
        EXPECT_EQ(number, ZR_ExportStatusMessage(status)) << int(status);
    }
    EXPECT_EQ(3019, kZR_MovieStopTitleMessage);
    EXPECT_EQ(3023, kZR_ExportStatusTitleMessage);
}

} // namespace
} // namespace zr::media_test
