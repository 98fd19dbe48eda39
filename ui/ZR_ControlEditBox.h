#pragma once

// The one-line text field: a key filter that restricts what can be typed, an Enter action
// (Return, Enter and Tab call a callback or tell a dialog that the field was left, so a settings
// pane commits the value at once), and text and number access. Texts are UTF-8.
//
// The filter sees every typed and pasted character. Return, line feed and Enter run the Enter
// action and are blocked unless SetAcceptReturn(true); left and right arrows, backspace and
// delete always pass; otherwise the mode decides (see ZR_EditFilterMode).

#include "foundation/ZR_String.h"
#include "ui/ZR_Control.h"
#include "ui/ZR_HandlerHolder.h"

#include <memory>
#include <string>

class CZR_Font;

// The text lines of a one-line field, shared by the edit box and the hot-key box: the whole text
// (UTF-8), a copy of at most size - 1 bytes (whole characters) and a NUL, the selection pinned
// to 0...0x7FFF, and the font's family and face.
bool ZR_SetFieldText(zr::tb::ControlRef field, const char* text, bool redraw);
int ZR_GetFieldText(zr::tb::ControlRef field, char* buffer, int size);
int ZR_GetFieldTextLength(zr::tb::ControlRef field);
bool ZR_SetFieldSelection(zr::tb::ControlRef field, int start, int end);
bool ZR_GetFieldSelection(zr::tb::ControlRef field, int* start, int* end);
bool ZR_SetFieldFont(zr::tb::ControlRef field, const CZR_Font* font);

enum ZR_EditFilterMode : int {
    kZR_EditFilterNone = 0,
    kZR_EditFilterLetters = 2,       // ASCII letters
    kZR_EditFilterSigned = 3,        // digits and '-'
    kZR_EditFilterUnsigned = 4,      // digits
    kZR_EditFilterSignedDecimal = 5, // digits, '-' and one '.'
    kZR_EditFilterDecimal = 6,       // digits and one '.'
    kZR_EditFilterIdentifier = 7,    // letters and '_'; digits except at the start
};

class CZR_ControlEditBox : public CZR_Control {
public:
    using EnterCallback = void (*)(CZR_ControlEditBox* box, void* user);

    CZR_ControlEditBox() = default;
    ~CZR_ControlEditBox() override;

    // Also reached through the base class, so every way of creating one makes a field.
    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* text) override;
    bool OnAttach() override;
    int GetLayoutHeight() override { return kZR_ControlLayoutHeight; }
    static bool CreateRef(zr::tb::ControlRef* out, int x, int y, int width, int height,
                          zr::tb::WindowRef* window);
    static void SetRefText(const char* text, zr::tb::ControlRef* control);

    void SetEnterCallback(EnterCallback callback, void* user);
    // Return, Enter and Tab call dialog->OnControlChanged(null, this field).
    void SetNotifyDialog(CZR_Dialog* dialog);
    void SetFilterMode(int mode) { filterMode = mode; }
    int GetFilterMode() const { return filterMode; }
    void SetAcceptReturn(bool accept) { acceptReturn = accept; }

    bool SetText(const char* text, bool redraw);
    bool SetTextPascal(const unsigned char* text, bool redraw);
    bool SetTextFromStringId(int stringId, bool redraw);
    bool ClearText(bool redraw);
    bool AppendText(const char* text, bool redraw);
    bool SetInt(int value, bool redraw);
    bool SetTextFormat(bool redraw, const char* format, ...) ZR_PRINTF_FORMAT(3, 4);
    bool SetFloat(double value, int width, int precision, bool redraw);

    // At most size - 1 bytes (whole characters) and a NUL; answers the count.
    int GetText(char* buffer, int size);
    int GetTextLength();
    // The text in a new buffer; its length goes to *length when given.
    std::unique_ptr<char[]> AllocText(int* length);
    std::string GetString();
    bool IsTrue();

    // The numbers read the first 255 bytes: leading spaces, a sign, then digits. An empty field,
    // or one that starts with no number, gives 0, and Read* answer false leaving *out alone.
    int GetInt();
    double GetFloat();
    bool ReadInt(int* out);
    bool ReadDouble(double* out);

    bool SetSel(int start, int end);
    bool SelectAll();
    bool GetSel(int* start, int* end);
    // 0 centre, 2 flush right, anything else flush left.
    bool SetAlignment(int alignment);
    bool SetFont(const CZR_Font* font);

    // The key filter's decision for one character with the field's current text and selection.
    bool PassesFilter(zr::tb::SInt16 charCode);

private:
    static zr::tb::ControlKeyFilterResult KeyFilter(zr::tb::ControlRef c, zr::tb::SInt16* keyCode,
                                                    zr::tb::SInt16* charCode,
                                                    zr::tb::EventModifiers* modifiers);
    static void NotifyEnter(CZR_ControlEditBox* box, void* user);
    void InstallTabHandler();
    void RunEnter();
    bool DecimalPointAllowed();
    std::string NumberText();

    zr::tb::ControlKeyFilterProcPtr previousKeyFilter = nullptr;
    bool filterInstalled = false;
    ZR_HandlerHolder rawKeyHandler;
    CZR_Dialog* notifyDialog = nullptr;
    EnterCallback enterCallback = nullptr;
    void* enterUser = nullptr;
    int filterMode = kZR_EditFilterNone;
    bool acceptReturn = false;
};
