/*
 * Drives the file replace sheet, the relocate prompt, the replace alert, the relocator's file
 * panel and the relocation folder search through the test harness, and checks the answer codes
 * they return. Each test first queues its input on the harness: a click, a key, a close box, or a
 * canned alert or panel answer. The modal call then plays those steps, and several tests confirm
 * afterwards that no step is left pending. The Watched wrapper records the prompt's message, title
 * and visible buttons right after setup, so tests can check them once DoModal returns. The fixture
 * shows an owner dialog whose window becomes the sheet parent.
 */
#include "DialogTestSupport.h"

#include "platform/toolbox/Input.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_Dialog.h"
#include "ui/ZR_FileReplaceDialog.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace zr::ui_test {
namespace {

namespace fs = std::filesystem;

// The id half that pairs with each four-character signature to address prompt controls, used both
// for lookups in Watched and for the clicks queued on the harness.
constexpr int kUser = kZR_PromptUserValue;

// Reads what the prompt shows once it is set up.
template <typename Base> class Watched : public Base {
public:
    using Base::Base;
    // Runs the base setup first so the controls exist and hold their text, then records what the
    // user sees before the modal loop starts taking queued input.
    bool OnInitDialog() override {
        bool ok = Base::OnInitDialog();
        tb::WindowRef w = *this->GetWindowRef();
        tb::ControlRef c;
        // A prompt without an sMsg control leaves message empty, because the text is read only
        // when the lookup succeeds.
        if (tb::GetControlByID(w, tb::ControlID{Code("sMsg"), kUser}, &c) == tb::noErr)
            message = tb::GetControlText(c);
        tb::CopyWindowTitle(w, &title);
        // Adds one entry per control found, in this fixed order: the signature when the control is
        // visible, "-" when hidden. Controls a prompt lacks add nothing, so the length tells how
        // many of the six exist; the single-file replace sheet yields {"-", "-", "bDnt", "ok  "}.
        for (const char* sig : {"cAll", "bStp", "bDnt", "ok  ", "bCan", "bRep"}) {
            if (tb::GetControlByID(w, tb::ControlID{Code(sig), kUser}, &c) == tb::noErr) {
                visible.push_back(tb::IsControlVisible(c) ? sig : std::string("-"));
                // Don't Replace's bounds are kept because its left edge moves with the number of
                // visible buttons: 194 for one file, 123 for several.
                if (std::string(sig) == "bDnt")
                    tb::GetControlBounds(c, &dontBounds);
            }
        }
        // Passes the base result through, so recording never changes whether setup succeeded.
        return ok;
    }
    std::string message;
    std::string title;
    std::vector<std::string> visible;
    tb::Rect dontBounds;
};

class FilePromptTest : public UiTest {
protected:
    void SetUp() override {
        // Points nib loading at the source tree's resources so the prompts' nibs are found; this
        // must happen before any dialog is created.
        tb::SetNibResourceFolderForTesting(ZR_SOURCE_DIR "/resources");
        ASSERT_TRUE(owner.Create(50, 50, 500, 300, 0, nullptr, 1));
        owner.Show(true);
        // The shown owner's window is the parent every sheet and prompt below attaches to.
        parent = *owner.GetWindowRef();
    }
    CZR_Dialog owner;
    tb::WindowRef parent;
};

// With several == 0 only Replace and Don't Replace exist. With several files, the checked Apply To
// All turns those two into their All answers, while Stop answers kZR_ReplaceStop whether checked
// or not.
TEST_F(FilePromptTest, ReplaceSheetAnswersByButtonAndApplyToAll) {
    struct Case {
        int several;
        bool check;
        const char* button;
        int answer;
    } cases[] = {
        {0, false, "ok  ", kZR_ReplaceThis},   {0, false, "bDnt", kZR_DontReplaceThis},
        {1, false, "ok  ", kZR_ReplaceThis},   {1, false, "bDnt", kZR_DontReplaceThis},
        {1, false, "bStp", kZR_ReplaceStop},   {1, true, "ok  ", kZR_ReplaceAll},
        {1, true, "bDnt", kZR_DontReplaceAll}, {1, true, "bStp", kZR_ReplaceStop},
    };
    CZR_Path path("/out/Show.app");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.check ? " checked" : "") +
                     (c.several ? " several" : " single"));
        // The check box click is queued before the deciding button so it takes effect first.
        if (c.check)
            harness.Click({Code("cAll"), kUser});
        harness.Click({Code(c.button), kUser});
        Watched<CZR_FileReplaceDialog> sheet(&path, c.several);
        EXPECT_EQ(sheet.DoModal(parent), c.answer);
        // The message splits the path into its last component and its folder: "/out/Show.app"
        // gives "Show.app" in "/out".
        EXPECT_EQ(sheet.message, "The item \"Show.app\" in /out already exists. Replace it?");
    }
}

// Return answers Replace, with Apply To All as it is checked; Escape cancels: Stop with several
// files, whatever the check box says, Don't Replace with one.
TEST_F(FilePromptTest, ReplaceSheetAnswersReturnAndEscape) {
    struct Case {
        int several;
        bool check;
        tb::UInt32 key;
        char16_t character;
        int answer;
    } cases[] = {
        {0, false, tb::input::kVK_Return, 13, kZR_ReplaceThis},
        {0, false, tb::input::kVK_Escape, 27, kZR_DontReplaceThis},
        {1, true, tb::input::kVK_Return, 13, kZR_ReplaceAll},
        {1, true, tb::input::kVK_Escape, 27, kZR_ReplaceStop},
        {1, false, tb::input::kVK_Escape, 27, kZR_ReplaceStop},
    };
    CZR_Path path("/out/Show.app");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.check ? " checked" : "") +
                     (c.several ? " several" : " single"));
        if (c.check)
            harness.Click({Code("cAll"), kUser});
        // Sends both the virtual key code and its character; 13 and 27 are the carriage return and
        // escape characters.
        harness.Key(c.key, c.character);
        Watched<CZR_FileReplaceDialog> sheet(&path, c.several);
        EXPECT_EQ(sheet.DoModal(parent), c.answer);
        // Every queued step must have been taken, so no leftover input reaches the next case.
        EXPECT_EQ(harness.PendingSteps(), 0u);
    }
}

// Closed by its close box before an answer, the sheet gives Escape's answer: never Don't Replace
// where a cancel means Stop.
TEST_F(FilePromptTest, ReplaceSheetClosedAnswersAsEscapeDoes) {
    CZR_Path path("/out/Show.app");
    for (const auto& [several, answer] :
         {std::pair{1, kZR_ReplaceStop}, {0, kZR_DontReplaceThis}}) {
        SCOPED_TRACE(several ? "several" : "single");
        Watched<CZR_FileReplaceDialog> sheet(&path, several);
        // The lambda reads the sheet's window when the harness runs it inside the modal loop, not
        // when it is queued.
        harness.Do([&] { tb::input::CloseBox(*sheet.GetWindowRef()); });
        EXPECT_EQ(sheet.DoModal(parent), answer);
        EXPECT_EQ(harness.PendingSteps(), 0u);
    }
}

TEST_F(FilePromptTest, ReplaceSheetForOneFileShowsTwoButtons) {
    CZR_Path path("/out/movie.swf");
    harness.Click({Code("ok  "), kUser});
    Watched<CZR_FileReplaceDialog> single(&path, 0);
    EXPECT_EQ(single.DoModal(parent), kZR_ReplaceThis);
    EXPECT_EQ(single.visible, (std::vector<std::string>{"-", "-", "bDnt", "ok  "}));
    // Don't Replace sits further right when Stop and the check box are hidden, filling the space
    // Stop leaves.
    EXPECT_EQ(single.dontBounds.left, 194);

    harness.Click({Code("ok  "), kUser});
    Watched<CZR_FileReplaceDialog> several(&path, 1);
    EXPECT_EQ(several.DoModal(parent), kZR_ReplaceThis);
    EXPECT_EQ(several.visible, (std::vector<std::string>{"cAll", "bStp", "bDnt", "ok  "}));
    EXPECT_EQ(several.dontBounds.left, 123);
}

TEST_F(FilePromptTest, ReplaceMessageIsCutWithoutSplittingACharacter) {
    // "é" is two bytes: the cut at 255 bytes falls inside one of them.
    std::string folder = "/";
    // The folder grows by two bytes at a time from one, so it ends at 241 bytes, and with the
    // surrounding text the message passes kZR_PromptMessageMax.
    while (folder.size() < 240)
        folder += "é";
    CZR_Path path(folder + "/name.swf");
    harness.Click({Code("bDnt"), kUser});
    Watched<CZR_FileReplaceDialog> sheet(&path, 0);
    EXPECT_EQ(sheet.DoModal(parent), kZR_DontReplaceThis);
    EXPECT_LE(sheet.message.size(), kZR_PromptMessageMax);
    // Dropping a whole two-byte character can leave the message one byte short of the maximum,
    // hence the one-byte range.
    EXPECT_GE(sheet.message.size(), kZR_PromptMessageMax - 1);
    // rfind at position 0 works as a starts-with test.
    EXPECT_EQ(sheet.message.rfind("The item \"name.swf\" in /é", 0), 0u);
    // 0xC3 is the UTF-8 lead byte of "é"; a message ending on it would hold half a character.
    EXPECT_NE(uint8_t(sheet.message.back()), 0xC3); // no half character at the end
}

TEST_F(FilePromptTest, AskReplaceShowsNothingForAMissingItemOrWithoutAParent) {
    fs::path existing = zr::test::isolatedRoot() / "existing.swf";
    // Writes one byte so the file exists; the temporary stream closes at the end of the statement,
    // before the prompt checks for the file.
    std::ofstream(existing) << "x";
    CZR_Path missing((zr::test::isolatedRoot() / "missing.swf").string());
    CZR_Path present(existing.string());
    // With nothing queued, a shown sheet would leave its loop with nothing to do: a failure.
    EXPECT_EQ(ZR_FSAskReplace(&missing, parent, 1), -1);
    EXPECT_EQ(ZR_FSAskReplace(nullptr, parent, 1), -1);
    EXPECT_EQ(ZR_FSAskReplace(&present, nullptr, 1), -1);
    // A click is queued only now, for the one call that does show the sheet.
    harness.Click({Code("bStp"), kUser});
    EXPECT_EQ(ZR_FSAskReplace(&present, parent, 1), kZR_ReplaceStop);
}

TEST_F(FilePromptTest, ReplaceAlertConsentsOnlyWhenReplaceIsChosen) {
    struct Case {
        tb::DialogItemIndex hit;
        bool shown;
        bool answer;
    } cases[] = {
        {tb::kAlertStdAlertOKButton, true, true},
        {tb::kAlertStdAlertCancelButton, true, false},
        {tb::DialogItemIndex(0), false, false}, // the alert could not be shown
    };
    for (const Case& c : cases) {
        // Queues the button index the next alert returns; index 0 stands for an alert that could
        // not be shown.
        harness.AnswerAlert(c.hit);
        // Starts answer at the opposite of the expected value, so each check proves the function
        // wrote it, including false after the failed alert.
        bool answer = !c.answer;
        EXPECT_EQ(ZR_ConfirmReplaceAlert("intro.swf", true, &answer), c.shown);
        EXPECT_EQ(answer, c.answer);
    }
    // All three cases made a request, as the count of 3 below shows; the first one is inspected.
    const tb::AlertRequest& alert = harness.Alerts().front();
    EXPECT_EQ(alert.type, tb::kAlertCautionAlert);
    EXPECT_EQ(alert.title, "The item \"intro.swf\" already exists in this location. Do you want "
                           "to replace it with this one?");
    EXPECT_EQ(alert.defaultText, "Replace");
    EXPECT_EQ(alert.cancelText, "Cancel");

    fs::path existing = zr::test::isolatedRoot() / "confirm.swf";
    std::ofstream(existing) << "x";
    CZR_Path present(existing.string());
    CZR_Path missing((zr::test::isolatedRoot() / "nothing.swf").string());
    // A missing file gives consent without an alert, which the unchanged count of 3 confirms.
    EXPECT_TRUE(ZR_FSConfirmReplace(&missing, false)); // no question asked
    EXPECT_EQ(harness.Alerts().size(), 3u);
    harness.AnswerAlert(tb::kAlertStdAlertCancelButton);
    EXPECT_FALSE(ZR_FSConfirmReplace(&present, false));
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_TRUE(ZR_FSConfirmReplace(&present, false));
}

TEST_F(FilePromptTest, RelocatePromptAnswersByButton) {
    struct Case {
        const char* button;
        int answer;
    } cases[] = {
        {"ok  ", int(Code("ok  "))},
        {"bCan", int(Code("not!"))},
        {"bDnt", kZR_DontRelocate},
        {"bRep", kZR_RelocateReplace},
    };
    // The message contains a percent sign and must come back exactly as given.
    ZR_PROMPTTEXT text{"Missing File", "The file \"intro.swf\" cannot be found. 100% sure."};
    for (const Case& c : cases) {
        harness.Click({Code(c.button), kUser});
        Watched<CZR_FileRelocatePromptDialog> prompt(&text);
        EXPECT_EQ(prompt.DoModal(parent), c.answer) << c.button;
        EXPECT_EQ(prompt.title, "Missing File");
        EXPECT_EQ(prompt.message, text.message);
    }
}

// Escape is the prompt's Cancel: nothing relocated, nothing replaced.
TEST_F(FilePromptTest, RelocatePromptCancelsOnEscape) {
    ZR_PROMPTTEXT text{"Missing File", "The file \"intro.swf\" cannot be found."};
    harness.Key(tb::input::kVK_Escape, 27);
    Watched<CZR_FileRelocatePromptDialog> prompt(&text);
    EXPECT_EQ(prompt.DoModal(parent), int(Code("not!")));
    EXPECT_EQ(harness.PendingSteps(), 0u);
}

TEST_F(FilePromptTest, RelocatorShowsOnlyTheMissingName) {
    CZR_Path missing("/old/place/Intro.swf");
    CZR_Path found("unchanged");
    CZR_FileRelocator relocator;
    // A cancelled panel returns false and leaves found untouched.
    harness.CancelFilePanel();
    EXPECT_FALSE(relocator.ChooseReplacement(&missing, &found, parent));
    EXPECT_EQ(found.text, "unchanged");

    tb::FilePanelResult chosen;
    chosen.accepted = true;
    // The chosen name differs in case from the missing one and is returned as chosen.
    chosen.paths = {"/new/place/intro.SWF"};
    harness.AnswerFilePanel(chosen);
    ASSERT_TRUE(relocator.ChooseReplacement(&missing, &found, parent));
    EXPECT_EQ(found.text, "/new/place/intro.SWF");
    const tb::FilePanelRequest& request = harness.FilePanels().back();
    EXPECT_EQ(request.mode, tb::FilePanelMode::ChooseFile);
    // The title names only the last component of the missing path.
    EXPECT_EQ(request.windowTitle, "Please Relocate: Intro.swf");
    // The filter shows files whose name matches the missing name without regard to case, but not a
    // longer name ("intro.swf2"), and it shows every folder so the user can move through them.
    struct Case {
        const char* path;
        bool folder;
        bool shown;
    } cases[] = {
        {"/x/INTRO.SWF", false, true},   {"/x/intro.swf", false, true},
        {"/x/intro.swf2", false, false}, {"/x/other.swf", false, false},
        {"/x/anything", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(request.objectFilter(c.path, c.folder), c.shown) << c.path;
}

TEST_F(FilePromptTest, RelocationSearchTriesRememberedFoldersInOrder) {
    fs::path first = zr::test::isolatedRoot() / "first";
    fs::path second = zr::test::isolatedRoot() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    std::ofstream(first / "intro.swf") << "1";
    std::ofstream(second / "intro.swf") << "2";
    std::ofstream(second / "only.swf") << "2";
    CZR_Path missing("/gone/intro.swf");
    CZR_Path found("unchanged");
    // Clears folders remembered by earlier tests, so the first search finds nothing.
    ZR_RelocationClear();
    EXPECT_FALSE(ZR_RelocationSearch(&missing, &found));
    EXPECT_EQ(found.text, "unchanged");

    CZR_Path inFirst((first / "other.swf").string());
    CZR_Path inSecond((second / "other.swf").string());
    // Each call remembers the folder of the given path; the files themselves need not exist.
    ZR_RelocationRemember(&inFirst);
    ZR_RelocationRemember(&inSecond);
    ASSERT_TRUE(ZR_RelocationSearch(&missing, &found));
    // Both folders hold intro.swf, and the first one remembered wins.
    EXPECT_EQ(found.text, (first / "intro.swf").string());
    CZR_Path onlySecond("/gone/only.swf");
    // A name found only in the second folder is still found after the first folder misses.
    ASSERT_TRUE(ZR_RelocationSearch(&onlySecond, &found));
    EXPECT_EQ(found.text, (second / "only.swf").string());
    CZR_Path nowhere("/gone/nowhere.swf");
    EXPECT_FALSE(ZR_RelocationSearch(&nowhere, &found));

    // After clearing, a name that was found before is no longer found.
    ZR_RelocationClear();
    EXPECT_FALSE(ZR_RelocationSearch(&missing, &found));
}

} // namespace
} // namespace zr::ui_test
