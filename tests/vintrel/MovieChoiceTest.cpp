// Choosing a project's movie: a file that cannot be the movie is refused with the reason, and the
// panel is offered again until a movie is chosen or the panel is cancelled.
#include "MainWindowFixture.h"

#include "authoring/ZR_MovieCheck.h"

#include <filesystem>
#include <vector>

namespace zr::vintrel_test {
namespace {

using MovieChoiceTest = MainWindowTest;

const std::string kCorpus = ZR_SWF_CORPUS;
const std::string kMovie = kCorpus + "/DefineBitsLossless.swf";

struct RefusedFile {
    const char* name;
    std::string content; // empty with `copy` set: the corpus file of that name
    const char* copy;
    int reason;
};

TEST_F(MovieChoiceTest, FilesThatAreNoUsableMovieAreRefusedWithTheirReason) {
    const std::string movie = zr::test::readFile(kMovie);
    const RefusedFile cases[] = {
        {"text.swf", "this is no movie\n", nullptr, 10525},
        {"picture.swf", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", nullptr, 10525},
        {"empty.swf", "", nullptr, 10522},
        {"lzma.swf", "", "lzma.swf", 10523},
        {"cut.swf", movie.substr(0, 10), nullptr, 10524},
        {"ab.swf", "ab", nullptr, 10525},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.copy ? kCorpus + "/" + c.copy : (dir.path() / c.name).string();
        if (!c.copy) {
            ASSERT_TRUE(zr::test::writeFile(path, c.content));
        }
        EXPECT_EQ(ZR_MovieRefusalReason(CZR_Path(path)), c.reason);

        // Refused, then offered again: the second answer is a movie.
        harness.AnswerFilePanel(OpenAnswer(path));
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        harness.AnswerFilePanel(OpenAnswer(kMovie));
        const size_t panels = harness.FilePanels().size();
        const size_t alerts = harness.Alerts().size();
        CZR_Path chosen;
        EXPECT_TRUE(main.ChooseSwf(chosen, window));
        EXPECT_EQ(chosen.text, kMovie);
        EXPECT_EQ(harness.FilePanels().size(), panels + 2);
        ASSERT_EQ(harness.Alerts().size(), alerts + 1);
        const tb::AlertRequest& box = harness.Alerts().back();
        EXPECT_EQ(box.title, "Vintrel");
        EXPECT_EQ(box.type, tb::kAlertStopAlert);
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_NE(box.text.find(name), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(ZR_LocalizedOrEmpty(c.reason)), std::string::npos) << box.text;
    }
    EXPECT_EQ(ZR_MovieRefusalReason(CZR_Path(kMovie)), 0);
    EXPECT_EQ(ZR_MovieRefusalReason(CZR_Path(dir.str(true))), 10521);
    EXPECT_EQ(ZR_MovieRefusalReason(CZR_Path(Path("missing.swf"))), 10521);
}

TEST_F(MovieChoiceTest, CancellingAfterARefusalChoosesNothing) {
    const std::string text = Path("notes.swf");
    ASSERT_TRUE(zr::test::writeFile(text, "notes"));
    harness.AnswerFilePanel(OpenAnswer(text));
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    harness.CancelFilePanel();
    CZR_Path chosen;
    EXPECT_FALSE(main.ChooseSwf(chosen, window));
    EXPECT_TRUE(chosen.IsEmpty());
    EXPECT_EQ(harness.Alerts().size(), 1u);
    EXPECT_EQ(harness.FilePanels().size(), 2u);
}

// The settings window's Files pane takes only the movie finally chosen, and the recent movies
// menu lists it.
TEST_F(MovieChoiceTest, TheFilesPaneBindsOnlyAUsableMovie) {
    const std::string text = Path("readme.swf");
    ASSERT_TRUE(zr::test::writeFile(text, "readme"));
    main.RefreshPanes();
    main.SelectWindowData(main.GetProject().main_data.get());
    harness.AnswerFilePanel(OpenAnswer(text));
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    harness.AnswerFilePanel(OpenAnswer(kMovie));
    const tb::WindowRef settings = *main.GetSettingsWindow().GetWindowRef();
    harness.Activate(settings).Click({Code("bBrw"), 2100}).QuitApplication();
    harness.Run();
    EXPECT_EQ(main.GetProject().main_data->swf.text, kMovie);
    EXPECT_EQ(harness.Alerts().size(), 1u);
    const tb::MenuRef recentMovies = tb::GetMenuHandle(3001);
    ASSERT_TRUE(recentMovies);
    ASSERT_EQ(tb::CountMenuItems(recentMovies), 1u);
    std::string item;
    tb::GetMenuItemText(recentMovies, 1, &item);
    EXPECT_EQ(item, kMovie);
}

// A new project from a movie lists its movie under File > Recent Movies too.
TEST_F(MovieChoiceTest, ANewProjectFromAMovieFillsTheRecentMovies) {
    harness.AnswerFilePanel(OpenAnswer(kMovie));
    harness.Click({Code("rNwf"), 2002}).Click({Code("ok  "), 2002});
    main.ShowProjectSelector();
    EXPECT_EQ(main.GetProject().main_data->swf.text, kMovie);
    const tb::MenuRef recentMovies = tb::GetMenuHandle(3001);
    ASSERT_TRUE(recentMovies);
    ASSERT_EQ(tb::CountMenuItems(recentMovies), 1u);
    std::string item;
    tb::GetMenuItemText(recentMovies, 1, &item);
    EXPECT_EQ(item, kMovie);
}

} // namespace
} // namespace zr::vintrel_test
