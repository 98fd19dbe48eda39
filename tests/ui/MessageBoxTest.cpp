/*
 * Drives the message-box functions through a harness that records every alert request and answers
 * it with a dialog item queued beforehand, then checks the recorded parent, button labels, alert
 * type, title and text against the returned result code. SetUp writes a bundle string table
 * holding localized button labels plus one numbered title and one numbered message. It points the
 * main bundle at that table and shows a document window that serves as the sheet parent. TearDown
 * resets the bundle folder and the system version override so no test leaks them into the next.
 * Answers are consumed in the order the alerts are shown, so each test queues them before the call
 * that shows the box.
 */
#include "DialogTestSupport.h"

#include "platform/cf/CFBundle.h"
#include "platform/system/Gestalt.h"
#include "platform/toolbox/Windows.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ZR_MessageBox.h"

#include <string>

namespace zr::ui_test {
namespace {

class MessageBoxTest : public UiTest {
protected:
    void SetUp() override {
        // A bundle whose string table has the button labels and one message.
        std::filesystem::path bundle = dir.path() / "Test.app";
        // Judging by kSets, 10024 to 10027 are the Yes, No, OK and Cancel labels, and 10000 and
        // 3002 feed the FromIds test. Labels such as Retry or Save have no entry here, so they
        // show in English.
        zr::test::writeFile(bundle / "Contents/Resources/English.lproj/Localizable.strings",
                            "\"10024\" = \"Oui\";\n\"10025\" = \"Non\";\n"
                            "\"10026\" = \"D'accord\";\n\"10027\" = \"Annuler\";\n"
                            "\"10000\" = \"Vintrel\";\n\"3002\" = \"Code %d in %s\";\n");
        // Every string lookup in a test reads this temporary app until TearDown clears the folder
        // again.
        zr::cf::setMainBundleFolder(bundle.string());
        // Showing the window makes it the front window, which ZR_MessageSheet uses as the parent
        // when it is given none.
        tb::CreateNewWindow(tb::kDocumentWindowClass, 0, tb::MakeRect(10, 30, 400, 300), &parent);
        tb::ShowWindow(parent);
    }
    void TearDown() override {
        zr::cf::setMainBundleFolder("");
        // Undoes the older system version that OldSystemsShowFixedEnglishLabelsAndNoSheet sets.
        zr::platform::SetGestaltOverrideForTesting(zr::platform::gestaltSystemVersion,
                                                   zr::platform::kSystemVersion);
    }
    // Call this only after a box has been shown; back() on an empty list is undefined.
    const tb::AlertRequest& Last() { return harness.Alerts().back(); }

    zr::test::TempDir dir;
    tb::WindowRef parent;
};

struct Buttons {
    const char* defaultText;
    const char* cancelText;
    const char* otherText;
};

struct SetCase {
    tb::UInt32 flags;
    Buttons buttons;
    // results[i] is what answering dialog item i + 1 returns. Item 1 is the default button, item 2
    // the cancel button and item 3 the other button.
    tb::OSType results[3]; // of items 1, 2 and 3
};

// Flags 0x00 and 0x01 set no custom labels. 0x01 has a single button, so any item answers OK.
// Where a set has no third button, item 3 answers Cancel. In 0x48 both 0x08 and 0x40 are set, and
// the lower 0x08 gives Yes/No.
const SetCase kSets[] = {
    {0x00, {"", "", ""}, {kZR_ResultOK, kZR_ResultCancel, kZR_ResultCancel}},
    {0x01, {"", "", ""}, {kZR_ResultOK, kZR_ResultOK, kZR_ResultOK}},
    {0x02, {"D'accord", "Annuler", ""}, {kZR_ResultOK, kZR_ResultCancel, kZR_ResultCancel}},
    {0x04, {"Retry", "Annuler", ""}, {kZR_ResultOK, kZR_ResultCancel, kZR_ResultCancel}},
    {0x08, {"Oui", "Non", ""}, {kZR_ResultOK, kZR_ResultNo, kZR_ResultCancel}},
    {0x10, {"Oui", "Annuler", "Non"}, {kZR_ResultOK, kZR_ResultCancel, kZR_ResultNo}},
    {0x20, {"Save", "Cancel", "Don't Save"}, {kZR_ResultOK, kZR_ResultCancel, kZR_ResultNo}},
    {0x40, {"Retry", "Ignore", "Abort"}, {kZR_ResultOK, kZR_ResultCancel, kZR_ResultNo}},
    // The lowest button flag decides.
    {0x48, {"Oui", "Non", ""}, {kZR_ResultOK, kZR_ResultNo, kZR_ResultCancel}},
};

TEST_F(MessageBoxTest, EveryButtonSetShowsItsButtonsAndAnswersEachButtonsResult) {
    // Each set runs twice: modal with a null parent, and as a sheet on the parent window.
    for (bool sheet : {false, true}) {
        for (const SetCase& c : kSets) {
            for (int item = 1; item <= 3; ++item) {
                SCOPED_TRACE(testing::Message() << "flags " << c.flags << " item " << item
                                                << (sheet ? " sheet" : " modal"));
                harness.AnswerAlert(tb::DialogItemIndex(item));
                tb::OSType result =
                    ZR_MessageBox(sheet ? parent : nullptr, c.flags | 0x200, "Title", "Text");
                EXPECT_EQ(tb::FourCCString(result), tb::FourCCString(c.results[item - 1]));
                const tb::AlertRequest& shown = Last();
                // A modal box records a null parent.
                EXPECT_EQ(shown.parent, sheet ? parent : tb::WindowRef());
                EXPECT_EQ(shown.defaultText, c.buttons.defaultText);
                EXPECT_EQ(shown.cancelText, c.buttons.cancelText);
                EXPECT_EQ(shown.otherText, c.buttons.otherText);
                EXPECT_EQ(shown.type, tb::kAlertCautionAlert);
                EXPECT_EQ(shown.title, "Title");
                EXPECT_EQ(shown.text, "Text");
            }
        }
    }
}

TEST_F(MessageBoxTest, IconFlagsChooseTheAlertType) {
    // The icon bits map 0x100 to stop, 0x200 to caution and 0x400 to note, and no bit gives plain.
    // With two bits set the lower one wins, so 0x301 gives stop and 0x601 gives caution. The low
    // 0x001 picks the one-button set.
    const std::pair<tb::UInt32, tb::AlertType> cases[] = {
        {0x001, tb::kAlertPlainAlert},   {0x101, tb::kAlertStopAlert},
        {0x201, tb::kAlertCautionAlert}, {0x401, tb::kAlertNoteAlert},
        {0x301, tb::kAlertStopAlert},    {0x601, tb::kAlertCautionAlert},
    };
    for (const auto& [flags, type] : cases) {
        harness.AnswerAlert(tb::kAlertStdAlertOKButton);
        ZR_MessageBox(nullptr, flags, "t", "x");
        EXPECT_EQ(Last().type, type) << flags;
    }
}

TEST_F(MessageBoxTest, ABoxThatCannotBeShownNeverAnswersAsIfTheUserChose) {
    for (const SetCase& c : kSets) {
        // Modal: the alert fails.
        harness.AnswerAlert(tb::DialogItemIndex(0));
        EXPECT_EQ(ZR_MessageBox(nullptr, c.flags, "t", "x"), kZR_ResultCancel) << c.flags;
        // Sheet: the sheet fails, then the free-standing alert shown instead fails too.
        harness.AnswerAlert(tb::DialogItemIndex(0));
        harness.AnswerAlert(tb::DialogItemIndex(0));
        // The alert count is taken here so that the two requests this call makes can be indexed.
        size_t before = harness.Alerts().size();
        EXPECT_EQ(ZR_MessageBox(parent, c.flags, "t", "x"), kZR_ResultCancel) << c.flags;
        // There are exactly two requests: the sheet with its parent, then the parentless fallback.
        ASSERT_EQ(harness.Alerts().size(), before + 2);
        EXPECT_EQ(harness.Alerts()[before].parent, parent);
        EXPECT_FALSE(harness.Alerts()[before + 1].parent);
    }
}

TEST_F(MessageBoxTest, SheetThatCannotBeShownFallsBackToAFreeStandingAlert) {
    // The first answer fails the sheet. The second is consumed by the free-standing alert, so its
    // button decides the result.
    harness.AnswerAlert(tb::DialogItemIndex(0));
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_EQ(ZR_MessageSheet(parent, 0x02, "t", "x"), kZR_ResultOK);
    harness.AnswerAlert(tb::DialogItemIndex(0));
    // On the Yes/No set the cancel button maps to No.
    harness.AnswerAlert(tb::kAlertStdAlertCancelButton);
    EXPECT_EQ(ZR_MessageSheet(parent, 0x08, "t", "x"), kZR_ResultNo);
    // Without a parent the front window carries the sheet.
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    EXPECT_EQ(ZR_MessageSheet(nullptr, 0x01, "t", "x"), kZR_ResultOK);
    EXPECT_EQ(Last().parent, parent);
}

TEST_F(MessageBoxTest, TextIsShownAsItStandsAndFormatsOnlyThroughTheFormatEntries) {
    // Read as a format, these percent sequences would pull arguments. The plain box must pass them
    // through unchanged.
    const std::string percent = "100% of %s and %n done";
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    ZR_MessageBox(nullptr, 0x01, "t", percent.c_str());
    EXPECT_EQ(Last().text, percent);

    // A 1000-character text is shown uncut.
    const std::string longText(1000, 'x');
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    ZR_MessageBox(nullptr, 0x01, "t", longText.c_str());
    EXPECT_EQ(Last().text, longText);

    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // A "%s" given an empty argument yields empty text.
    ZR_MessageBoxFormat(nullptr, 0x01, "t", "%s", "");
    EXPECT_EQ(Last().text, "");

    // A wrapper formats once; what it formatted is never taken as a format again.
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // The argument is substituted once, and the result is not scanned for directives again.
    ZR_InfoBox(nullptr, "t", "%s", "50%d%s");
    EXPECT_EQ(Last().text, "50%d%s");
    EXPECT_EQ(Last().type, tb::kAlertNoteAlert);

    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // The integer argument is formatted in, giving "3 files".
    ZR_WarningBox(nullptr, "t", "%d files", 3);
    EXPECT_EQ(Last().text, "3 files");
    EXPECT_EQ(Last().type, tb::kAlertCautionAlert);

    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // ErrorBox returns OK for the OK button and passes long text through "%s" uncut.
    EXPECT_EQ(ZR_ErrorBox(nullptr, "t", "%s", longText.c_str()), kZR_ResultOK);
    EXPECT_EQ(Last().text, longText);
    EXPECT_EQ(Last().type, tb::kAlertStopAlert);
}

TEST_F(MessageBoxTest, ErrorCodeBoxShowsTheCodeInTitleAndText) {
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // The code is formatted into both the title and the text, and no custom labels are set.
    EXPECT_EQ(ZR_ErrorCodeBox(nullptr, -43), kZR_ResultOK);
    EXPECT_EQ(Last().title, "Err: -43");
    EXPECT_EQ(Last().text, "Type: -43");
    EXPECT_EQ(Last().type, tb::kAlertStopAlert);
    EXPECT_EQ(Last().defaultText, "");
    EXPECT_EQ(Last().cancelText, "");
}

TEST_F(MessageBoxTest, BoxesFromStringNumbersFormatTheLocalizedText) {
    harness.AnswerAlert(tb::kAlertStdAlertOtherButton);
    // On the 0x10 set the other button ("Non") answers No. Title 10000 and text 3002 are looked
    // up, then 3002 is formatted with 7 and "x.swf".
    EXPECT_EQ(ZR_MessageBoxFromIds(nullptr, 0x10, 10000, 3002, 7, "x.swf"), kZR_ResultNo);
    EXPECT_EQ(Last().title, "Vintrel");
    EXPECT_EQ(Last().text, "Code 7 in x.swf");

    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // An argument that itself holds "%s" is inserted verbatim.
    ZR_ErrorBoxFromIds(nullptr, 10000, 3002, 1, "%s");
    EXPECT_EQ(Last().title, "Vintrel");
    EXPECT_EQ(Last().text, "Code 1 in %s");

    // Missing numbers: the error box shows "Error"; the others show the lookup's digits.
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // Neither 777 nor 778 has an entry in the table.
    ZR_ErrorBoxFromIds(nullptr, 777, 778);
    EXPECT_EQ(Last().title, "Error");
    EXPECT_EQ(Last().text, "Error");
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    // The missing title shows the lookup's digits, while the text that was found is still
    // formatted.
    ZR_WarningBoxFromIds(nullptr, 777, 3002, 2, "y");
    EXPECT_EQ(Last().title, "777");
    EXPECT_EQ(Last().text, "Code 2 in y");
    EXPECT_EQ(Last().type, tb::kAlertCautionAlert);
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    ZR_InfoBoxFromIds(nullptr, 10000, 778);
    EXPECT_EQ(Last().text, "778");
    EXPECT_EQ(Last().type, tb::kAlertNoteAlert);
}

TEST_F(MessageBoxTest, MissingLabelsKeepTheirEnglishButtons) {
    // No string table is written for Empty.app, so every label lookup fails there.
    zr::cf::setMainBundleFolder((dir.path() / "Empty.app").string());
    harness.AnswerAlert(tb::kAlertStdAlertCancelButton);
    EXPECT_EQ(ZR_MessageBox(nullptr, 0x08, "t", "x"), kZR_ResultNo);
    EXPECT_EQ(Last().defaultText, "Yes");
    EXPECT_EQ(Last().cancelText, "No");
}

TEST_F(MessageBoxTest, OldSystemsShowFixedEnglishLabelsAndNoSheet) {
    // With this version override the parent is ignored and labels come from a fixed English set.
    zr::platform::SetGestaltOverrideForTesting(zr::platform::gestaltSystemVersion, 0x0922);
    harness.AnswerAlert(tb::kAlertStdAlertCancelButton);
    EXPECT_EQ(ZR_MessageBox(parent, 0x08, "t", "x"), kZR_ResultNo);
    EXPECT_FALSE(Last().parent);
    EXPECT_EQ(Last().defaultText, "Yes");
    EXPECT_EQ(Last().cancelText, "No");
    harness.AnswerAlert(tb::kAlertStdAlertOtherButton);
    EXPECT_EQ(ZR_MessageBox(nullptr, 0x20, "t", "x"), kZR_ResultNo);
    EXPECT_EQ(Last().otherText, "Don't Save");
    // A failed alert still answers Cancel on an older system.
    harness.AnswerAlert(tb::DialogItemIndex(0));
    EXPECT_EQ(ZR_MessageBox(nullptr, 0x08, "t", "x"), kZR_ResultCancel);
    // A 300-character title is cut to 255 characters.
    const std::string longTitle(300, 't');
    harness.AnswerAlert(tb::kAlertStdAlertOKButton);
    ZR_MessageBox(nullptr, 0x01, longTitle.c_str(), "x");
    EXPECT_EQ(Last().title.size(), 255u);
}

} // namespace
} // namespace zr::ui_test
