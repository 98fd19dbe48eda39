// Raw request text from a movie (header lines, a NUL, the body) and URL-encoded text.
#include "foundation/ZR_HttpRequest.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int length = static_cast<int>(std::min<size_t>(size, 1 << 20));
    CZR_HttpRequest request;
    request.ParseRequest(data, length);
    const uint8_t* end = data + length;
    const uint8_t* nul = std::find(data, end, 0);
    int bodyLength = -1;
    const unsigned char* body = request.GetBody(&bodyLength);
    const int expectedBody = nul == end ? 0 : static_cast<int>(end - nul - 1);
    if (bodyLength != expectedBody || (bodyLength > 0 && std::memcmp(body, nul + 1, bodyLength)))
        std::abort();
    for (const auto& h : request.headers) {
        if (h->name.find_first_of(":\r\n") != std::string::npos ||
            h->value.find_first_of("\r\n") != std::string::npos)
            std::abort();
        // Names are kept the way a server reads them, without blanks around them.
        const bool padded =
            !h->name.empty() && (h->name.front() == ' ' || h->name.front() == '\t' ||
                                 h->name.back() == ' ' || h->name.back() == '\t');
        if (padded)
            std::abort();
    }

    std::vector<char> text(data, end);
    text.push_back('\0');
    const size_t before = std::strlen(text.data());
    if (ZR_UrlDecode(text.data()) != text.data() || std::strlen(text.data()) > before)
        std::abort();
    return 0;
}
