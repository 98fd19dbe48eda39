/*
 * Holds one HTTP request and the bytes of its response. Headers come in through AddHeader,
 * AddHeaderLine or ParseRequest, which splits raw text into header lines and a body. Send picks
 * GET or POST from the method and the synchronous flag. The synchronous sends build a spec with
 * SpecFor, call Fetch under a 60-second bound and copy the returned body into the response buffer.
 * SendPostAsync instead keeps a stream whose data callback appends to that buffer as data arrives;
 * the object owns the stream and the buffers, and Free or the destructor drops them together.
 */
#include "foundation/ZR_HttpRequest.h"

#include "foundation/ZR_CFString.h"
#include "foundation/ZR_String.h"
#include "platform/net/Browser.h"
#include "platform/net/Http.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Added to every response allocation so that appends grow the buffer in large steps; it is also
// passed when the stream starts.
constexpr int kResponseSpare = 1024000;
// Sends of this class block the main thread, so they are bounded as a whole.
constexpr std::chrono::seconds kSyncTotalTimeout{60};

// Header texts go out in UTF-8; a text that does not convert goes out as it stands.
std::string ToWire(const std::string& text) {
    // UTF-8 or empty text needs no conversion; a conversion that yields nothing falls back to the
    // original bytes.
    if (ZR_GetCStringEncoding() == kCFStringEncodingUTF8 || text.empty())
        return text;
    CZR_CFString s(text.c_str());
    std::string converted = s.ToStringEncoded(kCFStringEncodingUTF8);
    return converted.empty() ? text : converted;
}

bool IsPlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// -1 marks a character that is not a hexadecimal digit; ZR_UrlDecode uses it to spot a broken
// escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The method is stored unchecked; a value other than 0 or 1 only makes the sends fail.
CZR_HttpRequest::CZR_HttpRequest(const char* text, int requestMethod) : method(requestMethod) {
    SetUrl(text);
}

CZR_HttpRequest::CZR_HttpRequest(int stringId, int requestMethod) : method(requestMethod) {
    SetUrlFromString(stringId);
}

CZR_HttpRequest::~CZR_HttpRequest() {
    Free();
}

void CZR_HttpRequest::SetUrl(const char* text) {
    url = text ? text : "";
}

void CZR_HttpRequest::SetUrlFromString(int stringId) {
    CZR_String text;
    // A failed lookup leaves url as it was.
    if (text.LoadString(stringId))
        url = text.GetString();
}

void CZR_HttpRequest::AddHeader(const char* name, const char* value) {
    auto header = std::make_unique<CZR_HttpHeader>();
    header->name = name ? name : "";
    header->value = value ? value : "";
    // Headers are kept in the order they were added, and duplicates stay, each as its own entry.
    headers.push_back(std::move(header));
}

void CZR_HttpRequest::AddHeaderLine(const char* line) {
    if (!line)
        return;
    const char* colon = std::strchr(line, ':');
    if (!colon)
        return;
    const char* value = colon + 1;
    // Only one space is dropped: "Name:  x" gives the value " x", and a tab after the colon stays.
    if (*value == ' ')
        ++value;
    // A server reads "Content-Length : 0" as that header, so its name is kept the way the
    // server reads it and the filters downstream see it so.
    const char* nameStart = line;
    const char* nameEnd = colon;
    // Blanks are trimmed around the name only; "  Content-Length : 0" gives the name
    // "Content-Length" and the value "0".
    while (nameStart < nameEnd && IsBlank(*nameStart))
        ++nameStart;
    while (nameEnd > nameStart && IsBlank(nameEnd[-1]))
        --nameEnd;
    const std::string name(nameStart, nameEnd);
    AddHeader(name.c_str(), value);
}

void CZR_HttpRequest::ParseRequest(const unsigned char* raw, int length) {
    if (!raw || length < 0)
        length = 0;
    const auto* end = raw + length;
    // Header text stops at the first NUL; without one, every byte is header text and nul equals
    // end.
    const auto* nul = std::find(raw, end, '\0');
    const auto* lineStart = raw;
    // The loop runs onto nul itself so that a last line without CR or LF is still added; at p ==
    // nul the byte is never read, which matters when nul is end.
    for (const auto* p = raw; p <= nul; ++p) {
        if (p != nul && *p != '\r' && *p != '\n')
            continue;
        // Empty stretches, such as between the CR and LF of a pair, add nothing; "A: 1\r\nB: 2"
        // gives A=1 and B=2.
        if (p > lineStart) {
            const std::string line(lineStart, p);
            AddHeaderLine(line.c_str());
        }
        lineStart = p + 1;
    }
    if (nul == end) {
        SetBody(nullptr, 0);
        return;
    }
    // Everything after the NUL is the body, further NULs included: "A: 1\0xyz" gives a 3-byte body
    // "xyz", and a NUL as the last byte gives no body.
    SetBody(nul + 1, static_cast<int>(end - (nul + 1)));
}

void CZR_HttpRequest::SetBody(const unsigned char* bytes, int length) {
    // Clearing first means a null pointer or a length of 0 or less leaves no body; the bytes are
    // copied, so the caller's buffer may go afterwards.
    body.reset();
    bodyLength = 0;
    if (!bytes || length <= 0)
        return;
    body = std::make_unique<unsigned char[]>(static_cast<size_t>(length));
    std::memcpy(body.get(), bytes, static_cast<size_t>(length));
    bodyLength = length;
}

const unsigned char* CZR_HttpRequest::GetBody(int* length) const {
    if (length)
        *length = bodyLength;
    return body.get();
}

void CZR_HttpRequest::SetResponse(const unsigned char* bytes, int length) {
    response.reset();
    responseCapacity = 0;
    responseLength = 0;
    // A length too big to add the spare to within INT_MAX is refused and leaves the response
    // empty, as a null pointer does.
    if (!bytes || length < 0 || length > INT_MAX - kResponseSpare)
        return;
    // For 10 bytes the buffer holds 1,024,010, so appends totalling up to 1,024,000 bytes reuse
    // it.
    responseCapacity = length + kResponseSpare;
    response = std::make_unique<unsigned char[]>(static_cast<size_t>(responseCapacity));
    std::memcpy(response.get(), bytes, static_cast<size_t>(length));
    responseLength = length;
}

void CZR_HttpRequest::AppendResponse(const unsigned char* bytes, int length) {
    if (!bytes || length <= 0 || length > INT_MAX - kResponseSpare - responseLength)
        return;
    if (responseLength + length > responseCapacity) {
        // Example: with 100 bytes held in a capacity of 1,024,100, appending 2,000,000 grows the
        // buffer to 3,024,100 bytes.
        const int capacity = responseLength + length + kResponseSpare;
        auto grown = std::make_unique<unsigned char[]>(static_cast<size_t>(capacity));
        if (responseLength > 0)
            std::memcpy(grown.get(), response.get(), static_cast<size_t>(responseLength));
        response = std::move(grown);
        responseCapacity = capacity;
    }
    std::memcpy(response.get() + responseLength, bytes, static_cast<size_t>(length));
    responseLength += length;
}

void CZR_HttpRequest::Free() {
    // The stream goes first, so a send still running stops before the response it appends to is
    // dropped.
    stream.reset();
    headers.clear();
    SetResponse(nullptr, 0);
    SetBody(nullptr, 0);
}

bool CZR_HttpRequest::Send(bool synchronous) {
    return synchronous ? SendSync() : SendAsync();
}

bool CZR_HttpRequest::SendSync() {
    // Method 0 sends a GET and 1 a POST; any other value fails without sending.
    switch (method) {
    case 0:
        return SendGet();
    case 1:
        return SendPost();
    default:
        return false;
    }
}

bool CZR_HttpRequest::SendAsync() {
    return method == 1 && SendPostAsync();
}

namespace {

zr::net::HttpRequestSpec SpecFor(const CZR_HttpRequest& request, zr::net::HttpMethod method) {
    zr::net::HttpRequestSpec spec;
    spec.method = method;
    spec.url = request.url;
    for (const auto& h : request.headers)
        spec.headers.push_back({ToWire(h->name), ToWire(h->value)});
    // Only a POST carries the body, and only when one is set.
    if (method == zr::net::HttpMethod::Post && request.body)
        spec.body.assign(request.body.get(), request.body.get() + request.bodyLength);
    return spec;
}

// The URL must be plain ASCII, as a URL is.
bool Sendable(const CZR_HttpRequest& request) {
    return IsPlainAscii(request.url) && zr::net::IsFetchableUrl(request.url);
}

// Failures before any connection stood leave the response as it was.
bool FailedBeforeConnecting(zr::net::HttpError error) {
    using zr::net::HttpError;
    return error == HttpError::RefusedScheme || error == HttpError::BadRequest ||
           error == HttpError::Connect;
}

} // namespace

bool CZR_HttpRequest::SendGet() {
    if (!Sendable(*this))
        return false;
    zr::net::HttpRequestSpec spec = SpecFor(*this, zr::net::HttpMethod::Get);
    spec.options.totalTimeout = kSyncTotalTimeout;
    const zr::net::HttpResponse result = zr::net::Fetch(spec);
    // Only these early failures leave the response untouched; any later outcome replaces it with
    // whatever body came back, even when the result then counts as failed.
    if (FailedBeforeConnecting(result.error))
        return false;
    SetResponse(nullptr, 0);
    AppendResponse(result.body.data(), static_cast<int>(result.body.size()));
    return result.Succeeded();
}

bool CZR_HttpRequest::SendPost() {
    if (!Sendable(*this))
        return false;
    zr::net::HttpRequestSpec spec = SpecFor(*this, zr::net::HttpMethod::Post);
    spec.options.totalTimeout = kSyncTotalTimeout;
    const zr::net::HttpResponse result = zr::net::Fetch(spec);
    // Unlike SendGet, any failure returns before the response is touched.
    if (!result.Succeeded())
        return false;
    SetResponse(nullptr, 0);
    AppendResponse(result.body.data(), static_cast<int>(result.body.size()));
    return true;
}

bool CZR_HttpRequest::SendPostAsync() {
    if (!Sendable(*this))
        return false;
    // A running send is stopped and the response emptied before the new stream starts, so its
    // appends begin at offset 0.
    stream.reset();
    SetResponse(nullptr, 0);
    zr::net::UrlStreamClient client;
    // The callback writes into this object; because the object owns the stream, destroying it or
    // calling Free stops the callback.
    client.onData = [this](const std::uint8_t* data, size_t size) {
        AppendResponse(data, static_cast<int>(size));
    };
    stream = zr::net::UrlStream::Start(SpecFor(*this, zr::net::HttpMethod::Post), std::move(client),
                                       kResponseSpare);
    return true;
}

bool CZR_HttpRequest::IsAsyncFinished() const {
    // No stream counts as finished, so this is true before any asynchronous send and after Free.
    return !stream || stream->Finished();
}

bool CZR_HttpRequest::OpenInBrowser() {
    return zr::net::OpenUrlInBrowser(url);
}

char* ZR_UrlDecode(char* text) {
    if (!text)
        return text;
    // Pluses become spaces in a first pass, so "%2B" later decodes to a "+" that stays.
    for (char* p = text; *p; ++p) {
        if (*p == '+')
            *p = ' ';
    }
    char* out = text;
    // out never runs ahead of in, so decoding within the same buffer works; "a+b%41%zz" becomes "a
    // bAzz".
    for (const char* in = text; *in;) {
        if (*in != '%') {
            *out++ = *in++;
            continue;
        }
        const int high = HexValue(in[1]);
        // When in[1] is not a digit (the terminator included), in[2] is not read, so a trailing
        // "%" never reads past the end.
        const int low = high < 0 ? -1 : HexValue(in[2]);
        if (low < 0) {
            ++in;
            continue;
        }
        *out++ = static_cast<char>(high * 16 + low);
        in += 3;
    }
    *out = '\0';
    return text;
}

bool ZR_UrlHasData(const char* url) {
    if (!url)
        return false;
    // The spec has only the URL and the time bound: no headers, and no ASCII check of the kind the
    // class's sends make.
    zr::net::HttpRequestSpec spec;
    spec.url = url;
    spec.options.totalTimeout = kSyncTotalTimeout;
    const zr::net::HttpResponse result = zr::net::Fetch(spec);
    return result.Succeeded() && !result.body.empty();
}
