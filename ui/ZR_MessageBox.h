#pragma once

// Message boxes: a title, a text, an icon and one of seven button sets in a standard alert (a
// sheet on the parent window when one is given), answered with a four-character result: 'ok  '
// for OK, Yes, Save and Retry; 'not!' for Cancel and Ignore; 'No!!' for No, Don't Save and Abort.
// A box that cannot be shown answers 'not!', never a button the user did not press.
//
// ZR_MessageBox and ZR_MessageSheet show their text as it stands: text from outside (a movie, a
// file) goes there. The entry points that take a format say so in their name or take their
// format from the program's own string table.

#include "platform/toolbox/Types.h"

// Button sets (the lowest flag set decides).
constexpr uint32_t kZR_MB_OK = 0x01;
constexpr uint32_t kZR_MB_OKCancel = 0x02;
constexpr uint32_t kZR_MB_RetryCancel = 0x04;
constexpr uint32_t kZR_MB_YesNo = 0x08;
constexpr uint32_t kZR_MB_YesCancelNo = 0x10;
constexpr uint32_t kZR_MB_SaveCancelDontSave = 0x20;
constexpr uint32_t kZR_MB_RetryIgnoreAbort = 0x40;
// Icons.
constexpr uint32_t kZR_MB_IconStop = 0x100;
constexpr uint32_t kZR_MB_IconCaution = 0x200;
constexpr uint32_t kZR_MB_IconNote = 0x400;

// Results.
constexpr zr::tb::OSType kZR_ResultOK = zr::tb::FourCC("ok  ");
constexpr zr::tb::OSType kZR_ResultCancel = zr::tb::FourCC("not!");
constexpr zr::tb::OSType kZR_ResultNo = zr::tb::FourCC("No!!");
// The command of a sheet's third button.
constexpr zr::tb::OSType kZR_CommandOther = zr::tb::FourCC("othr");

// Localized button labels.
constexpr int kZR_StringYes = 10024;
constexpr int kZR_StringNo = 10025;
constexpr int kZR_StringOK = 10026;
constexpr int kZR_StringCancel = 10027;

#define ZR_MESSAGE_FORMAT(formatIndex, firstArg)                                                   \
    __attribute__((format(printf, formatIndex, firstArg)))

// Shows `text` unchanged (null: an empty text).
zr::tb::OSType ZR_MessageBox(zr::tb::WindowRef parent, zr::tb::UInt32 flags, const char* title,
                             const char* text);
// Formats the text first.
zr::tb::OSType ZR_MessageBoxFormat(zr::tb::WindowRef parent, zr::tb::UInt32 flags,
                                   const char* title, const char* format, ...)
    ZR_MESSAGE_FORMAT(4, 5);
// The sheet form; with a null parent the front window carries it.
zr::tb::OSType ZR_MessageSheet(zr::tb::WindowRef parent, zr::tb::UInt32 flags, const char* title,
                               const char* text);

// OK boxes with the note, caution and stop icons; the text is formatted.
zr::tb::OSType ZR_InfoBox(zr::tb::WindowRef parent, const char* title, const char* format, ...)
    ZR_MESSAGE_FORMAT(3, 4);
zr::tb::OSType ZR_WarningBox(zr::tb::WindowRef parent, const char* title, const char* format, ...)
    ZR_MESSAGE_FORMAT(3, 4);
zr::tb::OSType ZR_ErrorBox(zr::tb::WindowRef parent, const char* title, const char* format, ...)
    ZR_MESSAGE_FORMAT(3, 4);
// Title "Err: <code>", text "Type: <code>", stop icon.
zr::tb::OSType ZR_ErrorCodeBox(zr::tb::WindowRef parent, int code);

// Title and format from the localized string table, then the text formatted with the arguments.
zr::tb::OSType ZR_MessageBoxFromIds(zr::tb::WindowRef parent, zr::tb::UInt32 flags, int titleId,
                                    int formatId, ...);
// The same with the error icon; a title or format missing from the table shows "Error".
zr::tb::OSType ZR_ErrorBoxFromIds(zr::tb::WindowRef parent, int titleId, int formatId, ...);
zr::tb::OSType ZR_WarningBoxFromIds(zr::tb::WindowRef parent, int titleId, int formatId, ...);
zr::tb::OSType ZR_InfoBoxFromIds(zr::tb::WindowRef parent, int titleId, int formatId, ...);
