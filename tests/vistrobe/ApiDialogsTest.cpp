// The Dialogs family answered through a projector window's request dispatcher, with the user's
// answers to the message boxes, the colour picker and the file panels scripted.

#include "tests/vistrobe/ApiRequests.h"

#include "platform/toolbox/Services.h"
#include "runtime/ZR_ApiDialogs.h"
#include "ui/ZR_MessageBox.h"

namespace tb = zr::tb;

namespace {

// The number inside "<number>N</number>", or 0.
int HandleOf(const std::optional<std::string>& answer) {
    // rfind(kOpen, 0) matches only at position 0. atoi then stops at the "<" of the closing tag,
    // so "<number>12</number>" gives 12, and a missing or other answer gives 0.
    constexpr std::string_view kOpen = "<number>";
    if (!answer || answer->rfind(kOpen, 0) != 0) {
        return 0;
    }
    return std::atoi(answer->c_str() + kOpen.size());
}

// Builds the dispatcher's array form, with property ids counting from 0 and each entry passed
// through String; two entries give ids '0' and '1'.
std::string Array(const std::vector<std::string>& encodedTexts) {
    std::string text = "<array>";
    for (size_t i = 0; i < encodedTexts.size(); ++i) {
        text +=
            "<property id='" + std::to_string(i) + "'>" + String(encodedTexts[i]) + "</property>";
    }
    return text + "</array>";
}

// Wraps a word in string tags exactly as given, the form button words are answered in.
std::string Word(const std::string& word) {
    return "<string>" + word + "</string>";
}

// Builds a panel result the user accepted. saveName is the typed name that a save panel joins to
// the chosen folder.
tb::FilePanelResult Chosen(std::vector<std::string> paths, std::string saveName = "") {
    tb::FilePanelResult result;
    result.accepted = true;
    result.paths = std::move(paths);
    result.saveFileName = std::move(saveName);
    return result;
}

} // namespace

class ApiDialogsTest : public ApiRequestTest {
protected:
    // Messages the harness reports become non-fatal gtest failures of the running test.
    void SetUp() override {
        ApiRequestTest::SetUp();
        harness->OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    }

    // A new panel object of the kind ("ChooseFile.", ...).
    int NewPanel(const std::string& kind) {
        // kind keeps its trailing dot, so "ChooseFile." makes "Dialogs.ChooseFile.new". An answer
        // that is not a number gives 0 and fails the EXPECT.
        const int handle = HandleOf(Request("Dialogs." + kind + "new", {}));
        EXPECT_GT(handle, 0) << kind;
        return handle;
    }
};

// One message-box case: the method and button-set word, the scripted press, the expected answer,
// and the icon and button titles the alert should ask for.
struct BoxRow {
    const char* method;
    const char* word;
    tb::DialogItemIndex pressed; // 0: the box could not be shown
    std::optional<std::string> answer;
    tb::AlertType icon;
    const char* buttons; // default|cancel|other as the alert asks for them
};

TEST_F(ApiDialogsTest, EveryButtonSetAnswersThePressedButtonsWord) {
    constexpr auto kOK = tb::kAlertStdAlertOKButton;
    constexpr auto kCancel = tb::kAlertStdAlertCancelButton;
    constexpr auto kOther = tb::kAlertStdAlertOtherButton;
    constexpr auto kPlain = tb::kAlertPlainAlert;
    // Each set places its buttons as default|cancel|other, and the answer is the word of the
    // pressed slot. For "abort_retry_ignore", OK gives "retry", Cancel gives "ignore" and Other
    // gives "abort". When no box could be shown (0), the answer is the cancel slot's word, or "ok"
    // for a set with one button.
    const std::vector<BoxRow> rows = {
        {"messageBox", "ok", kOK, Word("ok"), kPlain, "||"},
        {"messageBox", "ok", tb::DialogItemIndex(0), Word("ok"), kPlain, "||"},
        {"messageBox", "ok_cancel", kOK, Word("ok"), kPlain, "OK|Cancel|"},
        {"messageBox", "ok_cancel", kCancel, Word("cancel"), kPlain, "OK|Cancel|"},
        {"messageBox", "retry_cancel", kOK, Word("retry"), kPlain, "Retry|Cancel|"},
        {"messageBox", "retry_cancel", kCancel, Word("cancel"), kPlain, "Retry|Cancel|"},
        {"messageBox", "yes_no", kOK, Word("yes"), kPlain, "Yes|No|"},
        {"messageBox", "yes_no", kCancel, Word("no"), kPlain, "Yes|No|"},
        {"messageBox", "yes_no_cancel", kOK, Word("yes"), kPlain, "Yes|Cancel|No"},
        {"messageBox", "yes_no_cancel", kCancel, Word("cancel"), kPlain, "Yes|Cancel|No"},
        {"messageBox", "yes_no_cancel", kOther, Word("no"), kPlain, "Yes|Cancel|No"},
        {"messageBox", "abort_retry_ignore", kOK, Word("retry"), kPlain, "Retry|Ignore|Abort"},
        {"messageBox", "abort_retry_ignore", kCancel, Word("ignore"), kPlain, "Retry|Ignore|Abort"},
        {"messageBox", "abort_retry_ignore", kOther, Word("abort"), kPlain, "Retry|Ignore|Abort"},
        // A box that could not be shown never claims a button the user did not press.
        {"messageBox", "yes_no", tb::DialogItemIndex(0), Word("no"), kPlain, "Yes|No|"},
        {"messageBox", "abort_retry_ignore", tb::DialogItemIndex(0), Word("ignore"), kPlain,
         "Retry|Ignore|Abort"},
        // Unknown words, whatever their case, give one OK button.
        {"messageBox", "YES_NO", kOK, Word("ok"), kPlain, "||"},
        {"messageBox", "nonsense", kOK, Word("ok"), kPlain, "||"},
        {"messageBox", "", kOK, Word("ok"), kPlain, "||"},
        // The icon changes nothing in the answers.
        {"errorBox", "yes_no", kOK, Word("yes"), tb::kAlertStopAlert, "Yes|No|"},
        {"errorBox", "yes_no", kCancel, Word("no"), tb::kAlertStopAlert, "Yes|No|"},
        {"errorBox", "abort_retry_ignore", kOther, Word("abort"), tb::kAlertStopAlert,
         "Retry|Ignore|Abort"},
        {"warningBox", "ok_cancel", kOK, Word("ok"), tb::kAlertCautionAlert, "OK|Cancel|"},
        {"warningBox", "ok_cancel", kCancel, Word("cancel"), tb::kAlertCautionAlert, "OK|Cancel|"},
        {"warningBox", "retry_cancel", kOK, Word("retry"), tb::kAlertCautionAlert, "Retry|Cancel|"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const BoxRow& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.method << " " << row.word);
        // A box that cannot be shown over its window is tried alone, which fails too.
        const size_t tries = row.pressed == 0 ? 2 : 1;
        // Every try takes the same scripted press, so a row with 0 queues two.
        for (size_t t = 0; t < tries; ++t)
            harness->AnswerAlert(row.pressed);
        // Alerts only grows, so its size before the request marks where this request's alerts
        // start.
        const size_t before = harness->Alerts().size();
        EXPECT_EQ(Request(std::string("Dialogs.") + row.method,
                          {B64("Title"), B64("Text"), B64(row.word)}),
                  row.answer);
        // There is one alert on success and two when the first could not be shown.
        ASSERT_EQ(harness->Alerts().size(), before + tries);
        // Icon, buttons and parent are checked on the first try only.
        const tb::AlertRequest& alert = harness->Alerts()[before];
        EXPECT_EQ(alert.type, row.icon);
        EXPECT_EQ(alert.defaultText + "|" + alert.cancelText + "|" + alert.otherText, row.buttons);
        // Over the window whose movie asked, not wherever a window of no one's goes.
        ASSERT_TRUE(window);
        EXPECT_EQ(alert.parent, window->GetWindowRef());
    }
}

// Percent signs, markup-like text, a newline and non-ASCII bytes must reach the alert's title and
// text byte for byte, with no format expansion or entity decoding.
TEST_F(ApiDialogsTest, MovieTextIsShownAsItStands) {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"50% off", "Progress: 100%d %s %n %%"},
        {"<b>&amp;", "gr\xC3\xBC\xC3\x9F\nzwei"},
    };
    for (const auto& [title, text] : texts) {
        // Each box uses up one scripted press; OK here answers "ok".
        harness->AnswerAlert(tb::kAlertStdAlertOKButton);
        EXPECT_EQ(Request("Dialogs.messageBox", {B64(title), B64(text), B64("ok")}), Word("ok"));
        ASSERT_FALSE(harness->Alerts().empty());
        EXPECT_EQ(harness->Alerts().back().title, title);
        EXPECT_EQ(harness->Alerts().back().text, text);
    }
}

// Without text or button word, warningBox still shows a box with empty text and a single OK
// button, and it answers "ok".
TEST_F(ApiDialogsTest, MissingArgumentsGiveAnEmptyOkBox) {
    const std::vector<std::vector<std::string>> argLists = {{}, {B64("Only a title")}};
    for (const auto& args : argLists) {
        harness->AnswerAlert(tb::kAlertStdAlertOKButton);
        EXPECT_EQ(Request("Dialogs.warningBox", args), Word("ok"));
        ASSERT_FALSE(harness->Alerts().empty());
        EXPECT_EQ(harness->Alerts().back().text, "");
        EXPECT_EQ(harness->Alerts().back().cancelText, "") << "OK alone";
    }
    // Requests the family does not know, and panel requests without a handle, show nothing.
    const std::vector<RequestRow> rows = {
        {"Dialogs.unknown", {}, std::nullopt},
        {"Dialogs.messagebox", {}, std::nullopt},
        {"Dialogs.ChooseFile.show", {}, std::nullopt},
        {"Dialogs.SaveFile.show", {}, std::nullopt},
        {"Dialogs.ChooseFolder.show", {}, std::nullopt},
        {"Dialogs.ChooseFile.setDialogTitle", {}, std::nullopt},
        {"Dialogs.ChooseFolder.setDefaultFilename", {}, std::nullopt},
    };
    // Names are matched with their case, so "messagebox" is unknown. Panel requests need a handle
    // as their first argument. None of these rows shows a panel.
    CheckRows(rows);
    EXPECT_TRUE(harness->FilePanels().empty());
}

// One colour case: the request arguments, the 16-bit colour the picker should start from, what the
// user picks (none means cancel), and the expected answer.
struct ColorRow {
    std::vector<std::string> args;
    tb::RGBColor expectedStart;
    std::optional<tb::RGBColor> chosen; // none: cancelled
    std::string answer;
};

TEST_F(ApiDialogsTest, ColourPickerRoundTrip) {
    // The argument is 0xRRGGBB, and each 8-bit channel is widened by repeating its byte: 1193046
    // is 0x123456, giving 0x1212, 0x3434 and 0x5656. The answer keeps each channel's high byte, so
    // 0xFFFE, 0x0101 and 0x0100 give 0xfe0100. No argument or a non-number starts from black, and
    // a cancelled pick answers null.
    const std::vector<ColorRow> rows = {
        {{"16711680"}, {0xFFFF, 0, 0}, tb::RGBColor{0xFFFF, 0, 0}, Word("0xff0000")},
        {{"1193046"},
         {0x1212, 0x3434, 0x5656},
         tb::RGBColor{0x1212, 0x3434, 0x5656},
         Word("0x123456")},
        // Channels between two 8-bit steps round down.
        {{"0"}, {0, 0, 0}, tb::RGBColor{0xFFFE, 0x0101, 0x0100}, Word("0xfe0100")},
        {{"16777215"}, {0xFFFF, 0xFFFF, 0xFFFF}, std::nullopt, "<null/>"},
        {{}, {0, 0, 0}, tb::RGBColor{0, 0xFFFF, 0}, Word("0x00ff00")},
        {{"red"}, {0, 0, 0}, std::nullopt, "<null/>"},
    };
    std::vector<std::string> prompts;
    tb::RGBColor started;
    std::optional<tb::RGBColor> next;
    // The installed picker records the prompt and the start colour, then returns the scripted
    // colour. When next is empty it reports a cancel and leaves out untouched.
    tb::SetColorPickerService(
        [&](const std::string& prompt, const tb::RGBColor& initial, tb::RGBColor* out) {
            prompts.push_back(prompt);
            started = initial;
            if (next) {
                *out = *next;
            }
            return next.has_value();
        });
    for (size_t i = 0; i < rows.size(); ++i) {
        const ColorRow& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        // The picker reads next during the request, so it must be set before the request.
        next = row.chosen;
        EXPECT_EQ(Request("Dialogs.chooseColor", row.args), row.answer);
        EXPECT_EQ(started.red, row.expectedStart.red);
        EXPECT_EQ(started.green, row.expectedStart.green);
        EXPECT_EQ(started.blue, row.expectedStart.blue);
    }
    // Every row, including the cancelled and bad-argument ones, showed the picker once with the
    // same prompt.
    EXPECT_EQ(prompts, std::vector<std::string>(rows.size(), "Choose a color"));
}

TEST_F(ApiDialogsTest, ChooseFileAnswersThePathThenEveryChosenName) {
    // Panels of one kind are numbered in order, so the second ChooseFile panel gets multi + 1.
    const int multi = NewPanel("ChooseFile.");
    const int single = NewPanel("ChooseFile.");
    EXPECT_EQ(single, multi + 1);
    const std::string m = std::to_string(multi);
    const std::string s = std::to_string(single);
    // Setters answer nothing, and each changes only the panel whose handle comes first; s gets
    // "yes" rather than "true".
    const std::vector<RequestRow> setters = {
        {"Dialogs.ChooseFile.setAllowMultiple", {m, "true"}, std::nullopt},
        {"Dialogs.ChooseFile.setDialogTitle", {m, B64("Pick 100%d")}, std::nullopt},
        {"Dialogs.ChooseFile.setDialogText", {m, B64("Some files")}, std::nullopt},
        {"Dialogs.ChooseFile.setButtonText", {m, B64("Take")}, std::nullopt},
        {"Dialogs.ChooseFile.setDefaultFilename", {m, B64("start.txt")}, std::nullopt},
        {"Dialogs.ChooseFile.setDefaultDirectory", {m, B64("/elsewhere")}, std::nullopt},
        {"Dialogs.ChooseFile.setDefaultExtension", {m, B64("txt")}, std::nullopt},
        {"Dialogs.ChooseFile.setAllowMultiple", {s, "yes"}, std::nullopt},
    };
    CheckRows(setters);

    const std::string a = dir.str() + "/a.txt";
    const std::string b = dir.str() + "/sub dir/b.swf";
    // With several files allowed, the answer is the first full path followed by the file name of
    // every chosen path. So {a, b} gives a, "a.txt" and "b.swf".
    harness->AnswerFilePanel(Chosen({a, b}));
    EXPECT_EQ(Request("Dialogs.ChooseFile.show", {m}), Array({a, "a.txt", "b.swf"}));
    harness->AnswerFilePanel(Chosen({a}));
    EXPECT_EQ(Request("Dialogs.ChooseFile.show", {m}), Array({a, "a.txt"}));
    // Only "true" allows several files: the other panel answers the first path alone.
    harness->AnswerFilePanel(Chosen({b, a}));
    EXPECT_EQ(Request("Dialogs.ChooseFile.show", {s}), Array({b}));
    // A cancelled open panel answers an empty array rather than null.
    harness->CancelFilePanel();
    EXPECT_EQ(Request("Dialogs.ChooseFile.show", {m}), "<array></array>");

    const auto& panels = harness->FilePanels();
    // Four panels were shown: two on m, one on s, then the cancelled one on m.
    ASSERT_EQ(panels.size(), 4u);
    EXPECT_EQ(panels[0].mode, tb::FilePanelMode::Open);
    EXPECT_TRUE(panels[0].allowMultiple);
    EXPECT_EQ(panels[0].windowTitle, "Pick 100%d");
    EXPECT_EQ(panels[0].message, "Some files");
    EXPECT_EQ(panels[0].actionButtonLabel, "Take");
    EXPECT_EQ(panels[0].startFolder, "") << "the default directory is stored only";
    // The extension set on m adds no filter to the panel.
    EXPECT_TRUE(panels[0].filters.empty());
    // Over the window whose movie asked, not wherever a window of no one's goes.
    ASSERT_TRUE(window);
    for (const tb::FilePanelRequest& panel : panels)
        EXPECT_EQ(panel.parent, window->GetWindowRef());
    EXPECT_EQ(panels[3].windowTitle, "Pick 100%d") << "settings are kept between shows";
    // panels[2] is the show of s, which keeps its own settings. Multiple choice stays off because
    // "yes" is not "true", and the title stays empty.
    EXPECT_FALSE(panels[2].allowMultiple);
    EXPECT_EQ(panels[2].windowTitle, "");
}

TEST_F(ApiDialogsTest, SaveAndFolderPanelsAnswerOnePathOrNull) {
    const std::string save = std::to_string(NewPanel("SaveFile."));
    const std::string folder = std::to_string(NewPanel("ChooseFolder."));
    const std::vector<RequestRow> setters = {
        {"Dialogs.SaveFile.setDefaultFilename", {save, B64("untitled.txt")}, std::nullopt},
        {"Dialogs.SaveFile.setDialogTitle", {save, B64("Save it")}, std::nullopt},
        {"Dialogs.SaveFile.setDefaultDirectory", {save, B64("/elsewhere")}, std::nullopt},
        {"Dialogs.ChooseFolder.setButtonText", {folder, B64("Use")}, std::nullopt},
        {"Dialogs.ChooseFolder.setDialogText", {folder, B64("Where?")}, std::nullopt},
    };
    CheckRows(setters);

    // A save answer joins the chosen folder and the typed name with "/", so dir and "typed.txt"
    // give dir + "/typed.txt".
    harness->AnswerFilePanel(Chosen({dir.str()}, "typed.txt"));
    EXPECT_EQ(Request("Dialogs.SaveFile.show", {save}), String(dir.str() + "/typed.txt"));
    harness->CancelFilePanel();
    EXPECT_EQ(Request("Dialogs.SaveFile.show", {save}), "<null/>");
    // A typed name that is not a plain name never becomes a path.
    harness->AnswerFilePanel(Chosen({dir.str()}, "../escape.txt"));
    EXPECT_EQ(Request("Dialogs.SaveFile.show", {save}), "<null/>");

    harness->AnswerFilePanel(Chosen({dir.str()}));
    // A folder answer is the chosen path with a trailing "/".
    EXPECT_EQ(Request("Dialogs.ChooseFolder.show", {folder}), String(dir.str() + "/"));
    harness->CancelFilePanel();
    EXPECT_EQ(Request("Dialogs.ChooseFolder.show", {folder}), "<null/>");

    const auto& panels = harness->FilePanels();
    // Five panels were shown: three on the save panel, then two on the folder panel, so panels[3]
    // is the first folder show.
    ASSERT_EQ(panels.size(), 5u);
    EXPECT_EQ(panels[0].mode, tb::FilePanelMode::Save);
    EXPECT_EQ(panels[0].saveFileName, "untitled.txt");
    EXPECT_EQ(panels[0].windowTitle, "Save it");
    // As with ChooseFile, the default directory is not used as the start folder.
    EXPECT_EQ(panels[0].startFolder, "");
    EXPECT_EQ(panels[3].mode, tb::FilePanelMode::ChooseFolder);
    EXPECT_EQ(panels[3].actionButtonLabel, "Use");
    EXPECT_EQ(panels[3].message, "Where?");
    EXPECT_EQ(panels[3].saveFileName, "");
    // Panels of every kind are shown over the requesting movie's window.
    for (const tb::FilePanelRequest& panel : panels)
        EXPECT_EQ(panel.parent, window->GetWindowRef());
}

TEST_F(ApiDialogsTest, PanelThatCannotBeShownAnswersAsCancelled) {
    const std::string open = std::to_string(NewPanel("ChooseFile."));
    const std::string save = std::to_string(NewPanel("SaveFile."));
    const std::string folder = std::to_string(NewPanel("ChooseFolder."));
    // This panel service fails every request, and each kind then answers as if the user had
    // cancelled.
    tb::SetFilePanelService(
        [](const tb::FilePanelRequest&, tb::FilePanelResult*) { return false; });
    const std::vector<RequestRow> rows = {
        {"Dialogs.ChooseFile.show", {open}, "<array></array>"},
        {"Dialogs.SaveFile.show", {save}, "<null/>"},
        {"Dialogs.ChooseFolder.show", {folder}, "<null/>"},
    };
    CheckRows(rows);
}

TEST_F(ApiDialogsTest, EachKindNumbersItsOwnPanels) {
    const int open = NewPanel("ChooseFile.");
    const int save = NewPanel("SaveFile.");
    // Each kind keeps its own counter, so making ChooseFile and SaveFile panels in turn skips no
    // number in either.
    EXPECT_EQ(NewPanel("ChooseFile."), open + 1);
    EXPECT_EQ(NewPanel("SaveFile."), save + 1);
    const std::string unknown = std::to_string(open + 100);
    // An unknown handle, a remove request, and a ChooseFile handle used with ChooseFolder all get
    // no answer, and none of them shows a panel.
    const std::vector<RequestRow> rows = {
        {"Dialogs.ChooseFile.show", {unknown}, std::nullopt},
        {"Dialogs.ChooseFile.setDialogTitle", {unknown, B64("x")}, std::nullopt},
        {"Dialogs.ChooseFile.remove", {std::to_string(open)}, std::nullopt},
        {"Dialogs.ChooseFolder.setDefaultFilename", {std::to_string(open)}, std::nullopt},
    };
    CheckRows(rows);
    EXPECT_TRUE(harness->FilePanels().empty());
}

TEST(ApiDialogsWords, CodesNoBoxAnswersFallBackByButtonSet) {
    const tb::OSType kOdd = tb::FourCC("help");
    const struct {
        uint32_t set;
        tb::OSType code;
        const char* word; // null: no word
    } rows[] = {
        {kZR_MB_OK, kZR_ResultNo, "ok"},
        {kZR_MB_OK, kOdd, "ok"},
        {kZR_MB_OKCancel, kOdd, "cancel"},
        {kZR_MB_RetryCancel, kZR_ResultNo, "cancel"},
        {kZR_MB_YesNo, kZR_ResultCancel, "no"},
        {kZR_MB_YesCancelNo, kOdd, "cancel"},
        {kZR_MB_RetryIgnoreAbort, kOdd, nullptr},
        // A set the family never asks for answers as OK alone.
        {kZR_MB_SaveCancelDontSave, kZR_ResultCancel, "ok"},
    };
    for (const auto& row : rows) {
        const char* word = ZR_ApiButtonWord(row.set, row.code);
        EXPECT_EQ(word ? std::string(word) : "<none>", row.word ? row.word : "<none>")
            << "set " << row.set;
    }
}
