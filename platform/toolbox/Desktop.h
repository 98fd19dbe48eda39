#pragma once

// Desktop services of the model: the clipboard (Scrap Manager, text flavor only), requests for
// the user's attention (Notification Manager), the main screen's pixel depth and the windows of
// every program on the desktop. Each works on the model's own state until the presentation
// backend installs a service for it; tests keep the model's state or install recording services.

#include "platform/toolbox/Types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr::tb {

// Clipboard.
using ScrapRef = struct OpaqueScrapRef*;
using ScrapFlavorType = OSType;
using ScrapFlavorFlags = UInt32;
constexpr ScrapFlavorType kScrapFlavorTypeText = FourCC("TEXT");
constexpr OSStatus noScrapErr = -100;
constexpr OSStatus scrapFlavorNotFoundErr = -102;

// Empties the clipboard.
OSStatus ClearCurrentScrap();
OSStatus GetCurrentScrap(ScrapRef* scrap);
// Only the text flavor is kept; other flavors answer scrapFlavorNotFoundErr.
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavor, ScrapFlavorFlags flags,
                        int32_t size, const void* data);
// scrapFlavorNotFoundErr when the clipboard holds no text.
OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType flavor, ScrapFlavorFlags* flags);
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavor, int32_t* size);
// Copies at most *size bytes and stores the number copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavor, int32_t* size, void* data);

struct ClipboardService {
    std::function<std::optional<std::string>()> read;             // empty: no text
    std::function<void(const std::optional<std::string>&)> write; // empty: clear
};
// Empty functions return the clipboard to the model's own text.
void SetClipboardService(ClipboardService service);

// Attention requests.
struct NMRec {
    int16_t nmType = 0;
    int16_t nmMark = 0;
    void* nmIcon = nullptr;
    void* nmSound = nullptr;
    const unsigned char* nmStr = nullptr;
    void* nmResp = nullptr;
    long nmRefCon = 0;
};
constexpr int16_t kNMType = 8;
constexpr OSStatus nmTypErr = -299;

// Queues the request; the user is asked for attention while at least one is queued. Installing
// a queued record again changes nothing.
OSStatus NMInstall(NMRec* request);
// nmTypErr for a record that is not queued.
OSStatus NMRemove(NMRec* request);
bool IsAttentionRequested();
// Called with true when the first request is queued and false when the last one goes.
void SetAttentionService(std::function<void(bool requested)> service);

// Main screen depth. The display's depth cannot be changed from here: a depth is available
// only when it is the current one.
int16_t GetMainScreenDepth();
bool HasDepth(int16_t depth);
// paramErr for a depth that HasDepth refuses.
OSStatus SetDepth(int16_t depth);
// Answers the display's depth in bits per pixel; empty: the model's 32.
void SetScreenDepthService(std::function<int()> service);

// The windows of every program on screen, as the desktop's window manager lists them. Levels
// follow the window server's scale: kept above others, normal, kept below others.
constexpr int32_t kCGNormalWindowLevelKey = 4;
constexpr int32_t kCGFloatingWindowLevelKey = 5;
constexpr int32_t kCGNormalWindowLevel = 0;
constexpr int32_t kCGFloatingWindowLevel = 3;
// Our own: a window the user asked to keep below the others.
constexpr int32_t kBelowNormalWindowLevel = -1;

// The level of a level key; the normal level for keys other than normal and floating.
int32_t CGWindowLevelForKey(int32_t key);

struct DesktopWindow {
    uint32_t number = 0; // the window server's id of the window
    int pid = 0;         // the owning process; 0 when the window does not say
    int32_t level = kCGNormalWindowLevel;
    // Screen coordinates of what the user sees of it, frame included.
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    std::string name; // UTF-8
    friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

// The windows on screen now, bottom to top in stacking order. Empty without a service (the
// model alone has no other programs) and where the desktop has no window manager to ask.
std::vector<DesktopWindow> CopyDesktopWindows();
// Empty function: back to the empty list.
void SetDesktopWindowsService(std::function<std::vector<DesktopWindow>()> service);

} // namespace zr::tb
