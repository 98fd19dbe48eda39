/*
 * Keeps the clipboard, the queue of attention requests, the screen depth and the desktop window
 * list in one function-local static state, and sends each to an installed service function when
 * one is set, otherwise to the model's own value. Every clipboard call first passes CheckText,
 * which accepts only the single scrap token and the text flavor, then reads or writes through
 * ReadText and WriteText. The attention service hears only the changes between an empty and a
 * non-empty queue. Installing a service replaces the previous one.
 */
#include "platform/toolbox/Desktop.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zr::tb {
namespace {

// text is used only while the matching clipboard function is empty; requests holds caller-owned
// record pointers that this code never frees.
struct DesktopState {
    std::optional<std::string> text; // the model's clipboard
    ClipboardService clipboard;
    std::vector<NMRec*> requests;
    std::function<void(bool)> attention;
    std::function<int()> depth;
    std::function<std::vector<DesktopWindow>()> windows;
};

DesktopState& State() {
    static DesktopState state;
    return state;
}

// The one scrap there is; its address is only a token.
ScrapRef TheScrap() {
    // Only the address matters: it is unique and stable for the whole run, and the int's value is
    // never read.
    static int token = 0;
    return reinterpret_cast<ScrapRef>(&token);
}

std::optional<std::string> ReadText() {
    auto& state = State();
    // Read and write each check only their own function, so installing just one of them leaves the
    // other side on state.text.
    return state.clipboard.read ? state.clipboard.read() : state.text;
}

void WriteText(const std::optional<std::string>& text) {
    auto& state = State();
    if (state.clipboard.write) {
        state.clipboard.write(text);
        return;
    }
    state.text = text;
}

// The scrap is checked before the flavor, so a foreign ref answers noScrapErr whatever flavor is
// asked.
OSStatus CheckText(ScrapRef scrap, ScrapFlavorType flavor) {
    if (scrap != TheScrap()) {
        return noScrapErr;
    }
    return flavor == kScrapFlavorTypeText ? noErr : scrapFlavorNotFoundErr;
}

} // namespace

OSStatus ClearCurrentScrap() {
    WriteText(std::nullopt);
    return noErr;
}

OSStatus GetCurrentScrap(ScrapRef* scrap) {
    if (!scrap) {
        return paramErr;
    }
    *scrap = TheScrap();
    return noErr;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavor, ScrapFlavorFlags, int32_t size,
                        const void* data) {
    if (const OSStatus status = CheckText(scrap, flavor); status != noErr) {
        return status;
    }
    // Size 0 with null data is accepted and stores an empty text, which GetScrapFlavorSize then
    // reports as 0 instead of scrapFlavorNotFoundErr.
    if (size < 0 || (size > 0 && !data)) {
        return paramErr;
    }
    WriteText(std::string(static_cast<const char*>(data), size_t(size)));
    return noErr;
}

OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType flavor, ScrapFlavorFlags* flags) {
    if (const OSStatus status = CheckText(scrap, flavor); status != noErr) {
        return status;
    }
    // No flags are kept, so present text always reports 0.
    if (!ReadText()) {
        return scrapFlavorNotFoundErr;
    }
    if (flags) {
        *flags = 0;
    }
    return noErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavor, int32_t* size) {
    if (const OSStatus status = CheckText(scrap, flavor); status != noErr) {
        return status;
    }
    const auto text = ReadText();
    if (!text) {
        return scrapFlavorNotFoundErr;
    }
    // A missing text is reported before a null out-pointer is.
    if (!size) {
        return paramErr;
    }
    *size = int32_t(std::min<size_t>(text->size(), INT32_MAX));
    return noErr;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavor, int32_t* size, void* data) {
    if (const OSStatus status = CheckText(scrap, flavor); status != noErr) {
        return status;
    }
    const auto text = ReadText();
    if (!text) {
        return scrapFlavorNotFoundErr;
    }
    if (!size || *size < 0 || (*size > 0 && !data)) {
        return paramErr;
    }
    // Example: 10 bytes of text with *size 4 copies 4 and leaves 4; with *size 20 it copies 10 and
    // stores 10. No terminator is written.
    const size_t count = std::min(text->size(), size_t(*size));
    std::memcpy(data, text->data(), count);
    *size = int32_t(count);
    return noErr;
}

void SetClipboardService(ClipboardService service) {
    State().clipboard = std::move(service);
}

OSStatus NMInstall(NMRec* request) {
    auto& state = State();
    if (!request || request->nmType != kNMType) {
        return nmTypErr;
    }
    if (std::find(state.requests.begin(), state.requests.end(), request) != state.requests.end()) {
        return noErr;
    }
    state.requests.push_back(request);
    // Only the first queued request calls the service; later ones just join the vector.
    if (state.requests.size() == 1 && state.attention) {
        state.attention(true);
    }
    return noErr;
}

OSStatus NMRemove(NMRec* request) {
    auto& state = State();
    const auto it = std::find(state.requests.begin(), state.requests.end(), request);
    if (it == state.requests.end()) {
        // A null record lands here too, since it can never be queued.
        return nmTypErr;
    }
    state.requests.erase(it);
    if (state.requests.empty() && state.attention) {
        state.attention(false);
    }
    return noErr;
}

bool IsAttentionRequested() {
    return !State().requests.empty();
}

void SetAttentionService(std::function<void(bool)> service) {
    State().attention = std::move(service);
}

int16_t GetMainScreenDepth() {
    const auto& depth = State().depth;
    // Example: a service answering 0 gives 1, one answering 128 gives 64.
    const int bits = depth ? depth() : 32;
    return int16_t(std::clamp(bits, 1, 64));
}

bool HasDepth(int16_t depth) {
    return depth == GetMainScreenDepth();
}

OSStatus SetDepth(int16_t depth) {
    // Nothing is changed: success means the depth already is the current one.
    return HasDepth(depth) ? noErr : paramErr;
}

void SetScreenDepthService(std::function<int()> service) {
    State().depth = std::move(service);
}

int32_t CGWindowLevelForKey(int32_t key) {
    return key == kCGFloatingWindowLevelKey ? kCGFloatingWindowLevel : kCGNormalWindowLevel;
}

std::vector<DesktopWindow> CopyDesktopWindows() {
    const auto& windows = State().windows;
    // A service's list is passed through unchanged.
    return windows ? windows() : std::vector<DesktopWindow>();
}

void SetDesktopWindowsService(std::function<std::vector<DesktopWindow>()> service) {
    State().windows = std::move(service);
}

} // namespace zr::tb
