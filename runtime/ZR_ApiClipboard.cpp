/*
 * Puts text on the system clipboard and reads it back, always as the plain text flavor. Writing
 * clears the current scrap first and then fetches it, so every write replaces the earlier
 * clipboard content. "copy" and "cut" map to a method that does nothing.
 */
#include "runtime/ZR_ApiClipboard.h"

#include "platform/toolbox/Desktop.h"

#include <cstring>
#include <vector>

namespace tb = zr::tb;

namespace {

void PutText(const char* text, size_t length) {
    // A failure while clearing or fetching the scrap leaves without writing.
    if (tb::ClearCurrentScrap() != tb::noErr) {
        return;
    }
    tb::ScrapRef scrap = nullptr;
    if (tb::GetCurrentScrap(&scrap) != tb::noErr) {
        return;
    }
    (void)tb::PutScrapFlavor(scrap, tb::kScrapFlavorTypeText, 0, int32_t(length), text);
}

} // namespace

char* CZR_ApiClipboard::Handle(std::string_view method, const ZR_ApiArgs& args) {
    static const ZR_ApiMethod<CZR_ApiClipboard> kMethods[] = {
        {"clear", &CZR_ApiClipboard::Clear},           {"copy", &CZR_ApiClipboard::Nothing},
        {"copyString", &CZR_ApiClipboard::CopyString}, {"cut", &CZR_ApiClipboard::Nothing},
        {"paste", &CZR_ApiClipboard::Paste},
    };
    return ZR_ApiCallMethod(*this, kMethods, method, args);
}

char* CZR_ApiClipboard::Clear(const ZR_ApiArgs&) {
    PutText("", 0);
    return nullptr;
}

char* CZR_ApiClipboard::CopyString(const ZR_ApiArgs& args) {
    const auto text = DecodeText(args, 0);
    PutText(text.get(), std::strlen(text.get()));
    return nullptr;
}

char* CZR_ApiClipboard::Paste(const ZR_ApiArgs&) {
    tb::ScrapRef scrap = nullptr;
    tb::ScrapFlavorFlags flags = 0;
    int32_t size = 0;
    // The flags lookup fails when no text flavor is present, which ends here with no result.
    if (tb::GetCurrentScrap(&scrap) != tb::noErr ||
        tb::GetScrapFlavorFlags(scrap, tb::kScrapFlavorTypeText, &flags) != tb::noErr ||
        tb::GetScrapFlavorSize(scrap, tb::kScrapFlavorTypeText, &size) != tb::noErr) {
        return nullptr;
    }
    // One byte more than the reported size holds the terminator; size 5 gives a buffer of 6 with
    // the NUL at index 5.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    if (tb::GetScrapFlavorData(scrap, tb::kScrapFlavorTypeText, &size, buffer.data()) !=
        tb::noErr) {
        return nullptr;
    }
    // The terminator goes at the size the data call reports back.
    buffer[size_t(size)] = '\0';
    return ResultString(buffer.data(), true);
}

char* CZR_ApiClipboard::Nothing(const ZR_ApiArgs&) {
    return nullptr;
}
