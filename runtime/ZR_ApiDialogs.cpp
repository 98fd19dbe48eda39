/*
 * Serves the dialog requests of one window's movie. Message boxes map a button word to a button
 * set, show the box over the window and turn the pressed button's code back into a word. Methods
 * prefixed "ChooseFile.", "SaveFile." or "ChooseFolder." go to numbered panel objects kept in
 * per-kind tables. There, "new" makes a panel, setters store texts on it, and "show" builds
 * options from those texts and runs the system panel. Answers are encoded strings, arrays or null.
 */
#include "runtime/ZR_ApiDialogs.h"

#include "ui/ZR_MessageBox.h"
#include "ui/ZR_Window.h"

#include <cstdio>
#include <optional>

namespace tb = zr::tb;

namespace {

// Each kind of panel numbers its objects on its own, for the whole run.
CZR_ApiHandleCounter& ChooseFileCounter() {
    // Function-static, so handles of one panel kind are unique across every window's family.
    static CZR_ApiHandleCounter counter;
    return counter;
}
CZR_ApiHandleCounter& SaveFileCounter() {
    static CZR_ApiHandleCounter counter;
    return counter;
}
CZR_ApiHandleCounter& ChooseFolderCounter() {
    static CZR_ApiHandleCounter counter;
    return counter;
}

std::optional<std::string_view> AfterPrefix(std::string_view method, std::string_view prefix) {
    // Example: "ChooseFile.show" with prefix "ChooseFile." leaves "show". A method shorter than
    // the prefix gives a shorter substring, which never equals the prefix.
    if (method.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return method.substr(prefix.size());
}

const char* NonEmpty(const std::string& text) {
    // The pointer borrows the string's buffer, so options built from it are used only while the
    // panel lives and its texts stay unchanged.
    return text.empty() ? nullptr : text.c_str();
}

std::string Absolute(const CZR_Path& path) {
    CZR_Path absolute;
    ZR_PathMakeAbsolute(absolute, path);
    return absolute.text;
}

std::string EncodedString(std::string_view text) {
    std::string value = "<string>";
    ZR_ApiAppendString(value, text, true);
    return value + "</string>";
}

// The save and folder panels answer the one path chosen, or "<null/>" when the user cancelled.
char* ShowSinglePath(int mode, const CZR_FileDialogOptions& options, tb::WindowRef parent) {
    CZR_FileDialog panel(mode);
    CZR_FileDialogResult result;
    // A failed run and a run without a path, as on cancel, both answer null.
    if (!panel.Run(&result, parent, &options) || !result.hasPath) {
        return CZR_ApiFamily::ResultNull();
    }
    return CZR_ApiFamily::ResultString(Absolute(result.path).c_str(), true);
}

char* ShowBox(const ZR_ApiArgs& args, uint32_t icon, tb::WindowRef parent) {
    const auto title = CZR_ApiFamily::DecodeText(args, 0);
    const auto text = CZR_ApiFamily::DecodeText(args, 1);
    const auto word = CZR_ApiFamily::DecodeText(args, 2);
    // An unknown button word gives OK alone, and the icon bits are ORed into the same flags.
    const uint32_t buttons = ZR_ApiButtonSet(word.get());
    // The movie's text is shown as it stands, never read as a format.
    const tb::OSType code = ZR_MessageBox(parent, buttons | icon, title.get(), text.get());
    const char* answer = ZR_ApiButtonWord(buttons, code);
    // Null comes only from the abort-retry-ignore set with a code other than the three known ones.
    return answer ? CZR_ApiFamily::ResultString(answer, false) : CZR_ApiFamily::ResultNull();
}

} // namespace

uint32_t ZR_ApiButtonSet(std::string_view word) {
    static const struct {
        std::string_view word;
        uint32_t set;
    } kSets[] = {
        {"ok", kZR_MB_OK},
        {"ok_cancel", kZR_MB_OKCancel},
        {"retry_cancel", kZR_MB_RetryCancel},
        {"yes_no", kZR_MB_YesNo},
        {"yes_no_cancel", kZR_MB_YesCancelNo},
        {"abort_retry_ignore", kZR_MB_RetryIgnoreAbort},
    };
    for (const auto& entry : kSets) {
        if (word == entry.word) {
            return entry.set;
        }
    }
    // Matching is exact, so "OK" or "Yes_No" also fall back here.
    return kZR_MB_OK;
}

const char* ZR_ApiButtonWord(uint32_t buttonSet, uint32_t code) {
    // The words for 'ok  ', 'No!!', 'not!' and any other code.
    static const struct {
        uint32_t set;
        const char* words[4];
    } kWords[] = {
        {kZR_MB_OKCancel, {"ok", "cancel", "cancel", "cancel"}},
        {kZR_MB_RetryCancel, {"retry", "cancel", "cancel", "cancel"}},
        {kZR_MB_YesNo, {"yes", "no", "no", "no"}},
        {kZR_MB_YesCancelNo, {"yes", "no", "cancel", "cancel"}},
        {kZR_MB_RetryIgnoreAbort, {"retry", "abort", "ignore", nullptr}},
    };
    // Example: with the yes-no-cancel set, the cancel code picks column 2, "cancel"; with
    // abort-retry-ignore, the no code picks column 1, "abort".
    const int column = code == kZR_ResultOK       ? 0
                       : code == kZR_ResultNo     ? 1
                       : code == kZR_ResultCancel ? 2
                                                  : 3;
    for (const auto& entry : kWords) {
        if (entry.set == buttonSet) {
            return entry.words[column];
        }
    }
    // Sets with no row, OK alone among them, always read as "ok".
    return "ok";
}

char* CZR_ApiPanel::Handle(std::string_view method, const ZR_ApiArgs& args, tb::WindowRef parent) {
    // "show" is tested first. Any other method is tried as a setter whose new text is decoded from
    // the second argument; an unknown one leaves the panel unchanged and answers nothing.
    if (method == "show") {
        return Show(parent);
    }
    std::string* setting = Setting(method);
    if (setting) {
        *setting = CZR_ApiFamily::DecodeText(args, 1).get();
    }
    return nullptr;
}

std::string* CZR_ApiPanel::Setting(std::string_view setter) {
    // Subclasses test their own setters first and then fall back here.
    if (setter == "setButtonText") {
        return &buttonText;
    }
    if (setter == "setDefaultDirectory") {
        return &defaultDirectory;
    }
    if (setter == "setDialogText") {
        return &dialogText;
    }
    if (setter == "setDialogTitle") {
        return &dialogTitle;
    }
    return nullptr;
}

CZR_FileDialogOptions CZR_ApiPanel::Options() const {
    CZR_FileDialogOptions options;
    // Defaults come first. An empty text then sets its option to null, replacing any default for
    // it, and the default directory is not applied.
    CZR_FileDialog::GetDefaultOptions(&options);
    options.windowTitle = NonEmpty(dialogTitle);
    options.message = NonEmpty(dialogText);
    options.actionButtonLabel = NonEmpty(buttonText);
    return options;
}

char* CZR_ApiChooseFile::Handle(std::string_view method, const ZR_ApiArgs& args,
                                tb::WindowRef parent) {
    // Handled here because it takes a truth value rather than a text, so it cannot go through
    // Setting.
    if (method == "setAllowMultiple") {
        allowMultiple = CZR_ApiFamily::IsTrue(args, 1);
        return nullptr;
    }
    return CZR_ApiPanel::Handle(method, args, parent);
}

std::string* CZR_ApiChooseFile::Setting(std::string_view setter) {
    if (setter == "setDefaultExtension") {
        return &defaultExtension;
    }
    if (setter == "setDefaultFilename") {
        return &defaultFilename;
    }
    return CZR_ApiPanel::Setting(setter);
}

char* CZR_ApiChooseFile::Show(tb::WindowRef parent) {
    CZR_FileDialogOptions options = Options();
    options.fileName = NonEmpty(defaultFilename);
    options.allowMultiple = allowMultiple;
    CZR_FileDialog panel(kZR_FileDialogOpen);
    CZR_FileDialogResult result;
    CZR_ApiCompositeText answer = CZR_ApiCompositeText::Array();
    if (!panel.Run(&result, parent, &options) || !result.hasPath) {
        return answer.Finish();
    }
    answer.AddElement(EncodedString(Absolute(result.path)));
    // Example: with x.txt and then y.txt chosen, the array holds the absolute path of x.txt, then
    // "x.txt", then "y.txt", so the first item appears twice.
    if (allowMultiple) {
        answer.AddElement(EncodedString(ZR_PathGetFileName(result.path, false)));
        for (const CZR_Path& path : result.others) {
            answer.AddElement(EncodedString(ZR_PathGetFileName(path, false)));
        }
    }
    return answer.Finish();
}

std::string* CZR_ApiSaveFile::Setting(std::string_view setter) {
    if (setter == "setDefaultExtension") {
        return &defaultExtension;
    }
    if (setter == "setDefaultFilename") {
        return &defaultFilename;
    }
    return CZR_ApiPanel::Setting(setter);
}

char* CZR_ApiSaveFile::Show(tb::WindowRef parent) {
    CZR_FileDialogOptions options = Options();
    options.fileName = NonEmpty(defaultFilename);
    return ShowSinglePath(kZR_FileDialogSave, options, parent);
}

char* CZR_ApiChooseFolder::Show(tb::WindowRef parent) {
    return ShowSinglePath(kZR_FileDialogChooseFolder, Options(), parent);
}

CZR_ApiDialogs::CZR_ApiDialogs(CZR_Vistrobe* owner)
    : CZR_ApiFamily(owner), chooseFiles(ChooseFileCounter()), saveFiles(SaveFileCounter()),
      chooseFolders(ChooseFolderCounter()) {}

template <class T>
char* CZR_ApiDialogs::HandlePanel(CZR_ApiObjectTable<T>& table, std::string_view method,
                                  const ZR_ApiArgs& args) const {
    if (method == "new") {
        const int handle = table.Add(std::make_unique<T>());
        // A handle of 0 means the table did not add the panel, and it is answered as null.
        return handle ? ResultInt(handle) : ResultNull();
    }
    T* panel = table.Find(args);
    // An unknown handle answers nothing. The parent is looked up at each call, so a window set
    // later is still used.
    return panel ? panel->Handle(method, args, Parent()) : nullptr;
}

tb::WindowRef CZR_ApiDialogs::Parent() const {
    // Without a window the default reference is passed, so dialogs come up with no parent.
    return window ? window->GetWindowRef() : tb::WindowRef{};
}

char* CZR_ApiDialogs::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiDialogs> kMethods[] = {
        {"messageBox", &CZR_ApiDialogs::MessageBox},
        {"errorBox", &CZR_ApiDialogs::ErrorBox},
        {"warningBox", &CZR_ApiDialogs::WarningBox},
        {"chooseColor", &CZR_ApiDialogs::ChooseColor},
    };
    // Prefixes are checked before the method table, and the panel sees only the rest after the
    // dot.
    if (const auto rest = AfterPrefix(method, "ChooseFile.")) {
        return HandlePanel(chooseFiles, *rest, args);
    }
    if (const auto rest = AfterPrefix(method, "SaveFile.")) {
        return HandlePanel(saveFiles, *rest, args);
    }
    if (const auto rest = AfterPrefix(method, "ChooseFolder.")) {
        return HandlePanel(chooseFolders, *rest, args);
    }
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiDialogs::MessageBox(const ZR_ApiArgs& args) {
    // An icon of 0 adds no icon bits.
    return ShowBox(args, 0, Parent());
}

char* CZR_ApiDialogs::ErrorBox(const ZR_ApiArgs& args) {
    return ShowBox(args, kZR_MB_IconStop, Parent());
}

char* CZR_ApiDialogs::WarningBox(const ZR_ApiArgs& args) {
    return ShowBox(args, kZR_MB_IconCaution, Parent());
}

char* CZR_ApiDialogs::ChooseColor(const ZR_ApiArgs& args) {
    const uint32_t rgb = uint32_t(ToInt(args, 0));
    tb::RGBColor initial;
    // Each 8-bit channel scales to 16 bits by 257, so 0xFF becomes 0xFFFF. Example: 3368601, which
    // is 0x336699, gives red 0x3333, green 0x6666 and blue 0x9999.
    initial.red = uint16_t(((rgb >> 16) & 0xFF) * 257);
    initial.green = uint16_t(((rgb >> 8) & 0xFF) * 257);
    initial.blue = uint16_t((rgb & 0xFF) * 257);
    tb::RGBColor chosen;
    // A cancelled picker answers null.
    if (!tb::GetColor(tb::Point{0, 0}, "Choose a color", initial, &chosen)) {
        return ResultNull();
    }
    char text[16];
    // Division by 257 truncates, so a chosen 0xFFFE gives 0xfe. The text is nine bytes with its
    // NUL, well inside the buffer.
    std::snprintf(text, sizeof text, "0x%02x%02x%02x", chosen.red / 257, chosen.green / 257,
                  chosen.blue / 257);
    return ResultString(text, false);
}
