/*
 * Shows modal alerts and sheets described by a flag word and answers the pressed button as a
 * result code. ZR_MessageBox picks one of three paths: OldSystemBox when the reported system
 * version is below kFirstCurrentSystem, a sheet on the given parent, or a free-standing standard
 * alert. MakeRequest turns flags into the icon, UTF-8 texts and button labels; Run and ResultOf
 * map the toolbox's item number back through the same button set. The Format, Info, Warning, Error
 * and FromIds variants build the text printf-style first, then take the same path.
 */
#include "ui/ZR_MessageBox.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_String.h"
#include "platform/system/Gestalt.h"
#include "platform/toolbox/Services.h"
#include "platform/toolbox/Windows.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tb = zr::tb;

namespace {

constexpr int32_t kFirstCurrentSystem = 0x1000;
// Order matters: ButtonSet answers the first entry whose bits are in flags, so an earlier set wins
// when several are given.
constexpr uint32_t kButtonFlags[] = {
    kZR_MB_OK,          kZR_MB_OKCancel,           kZR_MB_RetryCancel,     kZR_MB_YesNo,
    kZR_MB_YesCancelNo, kZR_MB_SaveCancelDontSave, kZR_MB_RetryIgnoreAbort};

// The button set: the lowest button flag given, 0 for none.
uint32_t ButtonSet(tb::UInt32 flags) {
    // Scans in kButtonFlags order; 0 when none is present, which SetLabels leaves as the system's
    // lone button and ResultOf maps to cancel for anything but item 1.
    for (uint32_t flag : kButtonFlags) {
        if (flags & flag)
            return flag;
    }
    return 0;
}

tb::AlertType IconFor(tb::UInt32 flags) {
    // Stop wins over caution and caution over note; no icon flag gives a plain alert.
    if (flags & kZR_MB_IconStop)
        return tb::kAlertStopAlert;
    if (flags & kZR_MB_IconCaution)
        return tb::kAlertCautionAlert;
    if (flags & kZR_MB_IconNote)
        return tb::kAlertNoteAlert;
    return tb::kAlertPlainAlert;
}

// Text in the framework's encoding as the model's UTF-8.
std::string ModelText(const char* text) {
    // Null or empty text gives an empty string without touching the converter.
    if (!text || !*text)
        return {};
    CZR_CFString converted(text);
    return converted.ToStringEncoded(kCFStringEncodingUTF8);
}

// A localized button label; a label missing from the table keeps its English text, so that no
// button of the set disappears.
std::string Label(int id, const char* fallback) {
    CZR_CFString label;
    if (!label.LoadString(id))
        return fallback;
    return label.ToStringEncoded(kCFStringEncodingUTF8);
}

void SetLabels(tb::AlertRequest& request, uint32_t set) {
    switch (set) {
    case kZR_MB_OKCancel:
        request.defaultText = Label(kZR_StringOK, "OK");
        request.cancelText = Label(kZR_StringCancel, "Cancel");
        break;
    case kZR_MB_RetryCancel:
        // Retry, Save, Ignore, Abort and Don't Save are fixed English labels; only OK, Cancel, Yes
        // and No are looked up.
        request.defaultText = "Retry";
        request.cancelText = Label(kZR_StringCancel, "Cancel");
        break;
    case kZR_MB_YesNo:
        request.defaultText = Label(kZR_StringYes, "Yes");
        request.cancelText = Label(kZR_StringNo, "No");
        break;
    case kZR_MB_YesCancelNo:
        request.defaultText = Label(kZR_StringYes, "Yes");
        request.cancelText = Label(kZR_StringCancel, "Cancel");
        request.otherText = Label(kZR_StringNo, "No");
        break;
    case kZR_MB_SaveCancelDontSave:
        request.defaultText = "Save";
        request.cancelText = "Cancel";
        request.otherText = "Don't Save";
        break;
    case kZR_MB_RetryIgnoreAbort:
        request.defaultText = "Retry";
        request.cancelText = "Ignore";
        request.otherText = "Abort";
        break;
    default:
        break; // the system's OK alone
    }
}

// The result of the button pressed (item 1 default, 2 cancel, 3 other).
tb::OSType ResultOf(uint32_t set, tb::DialogItemIndex item) {
    // Item 1 is the default button and answers kZR_ResultOK whatever its label, so Yes, Retry and
    // Save all read as OK.
    if (item == tb::kAlertStdAlertOKButton)
        return kZR_ResultOK;
    switch (set) {
    case kZR_MB_OK:
        return kZR_ResultOK;
    case kZR_MB_YesNo:
        // In Yes/No the cancel-position button is No, so it answers kZR_ResultNo; any other item
        // answers Cancel.
        return item == tb::kAlertStdAlertCancelButton ? kZR_ResultNo : kZR_ResultCancel;
    case kZR_MB_YesCancelNo:
    case kZR_MB_SaveCancelDontSave:
    case kZR_MB_RetryIgnoreAbort:
        // For three-button sets the other button answers No (Don't Save, Abort, or No of
        // Yes/Cancel/No); the cancel-position button answers Cancel.
        return item == tb::kAlertStdAlertOtherButton ? kZR_ResultNo : kZR_ResultCancel;
    default:
        return kZR_ResultCancel;
    }
}

tb::AlertRequest MakeRequest(tb::UInt32 flags, const char* title, const char* text) {
    tb::AlertRequest request;
    request.type = IconFor(flags);
    request.title = ModelText(title);
    request.text = ModelText(text);
    SetLabels(request, ButtonSet(flags));
    return request;
}

// Runs the alert; a box that could not be shown answers 'not!'.
tb::OSType Run(const tb::AlertRequest& request, uint32_t set) {
    tb::DialogItemIndex item = tb::DialogItemIndex(0);
    // A failed alert or an item of 0 counts as Cancel.
    if (tb::RunStandardAlert(request, &item) != tb::noErr || item == 0)
        return kZR_ResultCancel;
    return ResultOf(set, item);
}

bool IsCurrentSystem() {
    int32_t version = 0;
    // A failed Gestalt call leaves version 0, so the old-system path is taken.
    if (zr::platform::Gestalt(zr::platform::gestaltSystemVersion, &version) != 0)
        version = 0;
    return version >= kFirstCurrentSystem;
}

// The alert of systems before Mac OS X: fixed English labels, never a sheet.
tb::OSType OldSystemBox(tb::UInt32 flags, const char* title, const char* text) {
    tb::AlertRequest request;
    request.type = IconFor(flags);
    request.title = ModelText(title);
    request.text = ModelText(text);
    // Length-prefixed strings hold 255 bytes.
    request.title.resize(std::min<size_t>(request.title.size(), 255));
    request.text.resize(std::min<size_t>(request.text.size(), 255));
    uint32_t set = ButtonSet(flags);
    // Only three sets get labels here; every other set, OK/Cancel and Retry sets included, becomes
    // kZR_MB_OK, so any button then answers OK.
    switch (set) {
    case kZR_MB_YesNo:
        request.defaultText = "Yes";
        request.cancelText = "No";
        break;
    case kZR_MB_YesCancelNo:
        request.defaultText = "Yes";
        request.cancelText = "Cancel";
        request.otherText = "No";
        break;
    case kZR_MB_SaveCancelDontSave:
        request.defaultText = "Save";
        request.cancelText = "Cancel";
        request.otherText = "Don't Save";
        break;
    default:
        set = kZR_MB_OK;
        break;
    }
    return Run(request, set);
}

std::string FormatV(const char* format, va_list args) {
    std::string text;
    // A null format or failed formatting gives empty text; the box is still shown.
    if (!format || !zr::formatV(text, format, args))
        return {};
    return text;
}

// The localized text of a number, or null when the table lacks it.
bool LoadLocalized(int id, std::string* out) {
    CZR_CFString text;
    if (!text.LoadString(id))
        return false;
    *out = text.ToString();
    return true;
}

tb::OSType FromIdsV(tb::WindowRef parent, tb::UInt32 flags, int titleId, int formatId,
                    va_list args) {
    CZR_String title(titleId);
    CZR_String format(formatId);
    // The format is loaded by id and applied to the caller's arguments before the title and text
    // reach ZR_MessageBox.
    std::string text = FormatV(format.GetString(), args);
    return ZR_MessageBox(parent, flags, title.GetString(), text.c_str());
}

tb::OSType FormattedV(tb::WindowRef parent, tb::UInt32 flags, const char* title, const char* format,
                      va_list args) {
    std::string text = FormatV(format, args);
    return ZR_MessageBox(parent, flags, title, text.c_str());
}

} // namespace

tb::OSType ZR_MessageBox(tb::WindowRef parent, tb::UInt32 flags, const char* title,
                         const char* text) {
    // The system check comes first, so an old system never shows a sheet even when a parent is
    // given.
    if (!IsCurrentSystem())
        return OldSystemBox(flags, title, text);
    if (parent)
        return ZR_MessageSheet(parent, flags, title, text);
    return Run(MakeRequest(flags, title, text), ButtonSet(flags));
}

tb::OSType ZR_MessageBoxFormat(tb::WindowRef parent, tb::UInt32 flags, const char* title,
                               const char* format, ...) {
    va_list args;
    va_start(args, format);
    tb::OSType result = FormattedV(parent, flags, title, format, args);
    va_end(args);
    return result;
}

tb::OSType ZR_MessageSheet(tb::WindowRef parent, tb::UInt32 flags, const char* title,
                           const char* text) {
    tb::AlertRequest request = MakeRequest(flags, title, text);
    uint32_t set = ButtonSet(flags);
    // Without a parent the front window carries the sheet.
    request.parent = parent ? parent : tb::FrontWindow();
    // An invalid window, a failed alert or item 0 falls through to the free-standing alert below,
    // with the same texts and labels.
    if (request.parent && tb::IsValidWindowPtr(request.parent)) {
        tb::DialogItemIndex item = tb::DialogItemIndex(0);
        if (tb::RunStandardAlert(request, &item) == tb::noErr && item != 0)
            return ResultOf(set, item);
    }
    // No sheet could be shown: the same alert, free-standing.
    request.parent = nullptr;
    return Run(request, set);
}

tb::OSType ZR_InfoBox(tb::WindowRef parent, const char* title, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Info, Warning and Error boxes differ only in the icon flag, each with the OK set.
    tb::OSType result = FormattedV(parent, kZR_MB_OK | kZR_MB_IconNote, title, format, args);
    va_end(args);
    return result;
}

tb::OSType ZR_WarningBox(tb::WindowRef parent, const char* title, const char* format, ...) {
    va_list args;
    va_start(args, format);
    tb::OSType result = FormattedV(parent, kZR_MB_OK | kZR_MB_IconCaution, title, format, args);
    va_end(args);
    return result;
}

tb::OSType ZR_ErrorBox(tb::WindowRef parent, const char* title, const char* format, ...) {
    va_list args;
    va_start(args, format);
    tb::OSType result = FormattedV(parent, kZR_MB_OK | kZR_MB_IconStop, title, format, args);
    va_end(args);
    return result;
}

tb::OSType ZR_ErrorCodeBox(tb::WindowRef parent, int code) {
    char title[32];
    char text[64];
    // snprintf keeps within 32 and 64 bytes; the same code appears in title and text.
    std::snprintf(title, sizeof title, "Err: %d", code);
    std::snprintf(text, sizeof text, "Type: %d", code);
    return ZR_MessageBox(parent, kZR_MB_OK | kZR_MB_IconStop, title, text);
}

tb::OSType ZR_MessageBoxFromIds(tb::WindowRef parent, tb::UInt32 flags, int titleId, int formatId,
                                ...) {
    va_list args;
    va_start(args, formatId);
    tb::OSType result = FromIdsV(parent, flags, titleId, formatId, args);
    va_end(args);
    return result;
}

tb::OSType ZR_ErrorBoxFromIds(tb::WindowRef parent, int titleId, int formatId, ...) {
    std::string title;
    // Missing strings fall back to "Error" for the title and for the whole text; va_start runs
    // only when a format was loaded.
    if (!LoadLocalized(titleId, &title))
        title = "Error";
    std::string format;
    std::string text = "Error";
    if (LoadLocalized(formatId, &format)) {
        va_list args;
        va_start(args, formatId);
        text = FormatV(format.c_str(), args);
        va_end(args);
    }
    return ZR_MessageBox(parent, kZR_MB_OK | kZR_MB_IconStop, title.c_str(), text.c_str());
}

tb::OSType ZR_WarningBoxFromIds(tb::WindowRef parent, int titleId, int formatId, ...) {
    va_list args;
    va_start(args, formatId);
    tb::OSType result = FromIdsV(parent, kZR_MB_OK | kZR_MB_IconCaution, titleId, formatId, args);
    va_end(args);
    return result;
}

tb::OSType ZR_InfoBoxFromIds(tb::WindowRef parent, int titleId, int formatId, ...) {
    va_list args;
    va_start(args, formatId);
    tb::OSType result = FromIdsV(parent, kZR_MB_OK | kZR_MB_IconNote, titleId, formatId, args);
    va_end(args);
    return result;
}
