// Each reason a movie stops before its end has its text in the string tables of both programs.

#include "platform/media/MovieStop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace zr::media_test {
namespace {

namespace media = zr::media;

TEST(MovieStopTest, EveryReasonHasItsTextInBothStringTables) {
    const media::MovieStop reasons[] = {media::MovieStop::FileUnreadable,
                                        media::MovieStop::PictureDamaged,
                                        media::MovieStop::SoundDamaged};
    EXPECT_EQ(0, media::MovieStopMessage(media::MovieStop::None));
    for (const char* table : {"/resources/English.lproj/Localizable.strings",
                              "/authoring/resources/English.lproj/Localizable.strings"}) {
        std::ifstream in(std::string(ZR_SOURCE_DIR) + table);
        ASSERT_TRUE(in) << table;
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        auto has = [&](int number) {
            return text.find("\n\"" + std::to_string(number) + "\" = \"") != std::string::npos;
        };
        EXPECT_TRUE(has(media::kMovieStopTitleMessage)) << table;
        for (const media::MovieStop reason : reasons) {
            EXPECT_TRUE(has(media::MovieStopMessage(reason))) << table << " " << int(reason);
        }
    }
}

} // namespace
} // namespace zr::media_test
