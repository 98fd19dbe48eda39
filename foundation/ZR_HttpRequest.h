#pragma once

// One HTTP request: URL, method, headers and body out, the whole response body back. Sends are
// synchronous on the calling thread except SendPostAsync, whose data arrives on the main thread.
// A send fails on an HTTP status outside 200-299, after a time-out, and when the response passes
// the network layer's size bound.

#include <list>
#include <memory>
#include <string>

namespace zr::net {
class UrlStream;
}

struct CZR_HttpHeader {
    std::string name;
    std::string value;
};

class CZR_HttpRequest {
public:
    // Null gives the empty URL. Method 0 is GET, 1 is POST.
    explicit CZR_HttpRequest(const char* url = nullptr, int method = 0);
    // The URL is the localized text of that number (its digits when the table lacks it).
    CZR_HttpRequest(int stringId, int method);
    ~CZR_HttpRequest();
    CZR_HttpRequest(const CZR_HttpRequest&) = delete;
    CZR_HttpRequest& operator=(const CZR_HttpRequest&) = delete;

    void SetUrl(const char* text);
    // Leaves the URL unchanged when the lookup fails outright.
    void SetUrlFromString(int stringId);

    void AddHeader(const char* name, const char* value);
    // "Name: value": the name is what comes before the first ":" without the blanks around it,
    // the value what follows less one leading space. A line without ":" adds nothing.
    void AddHeaderLine(const char* line);
    // Raw request text: "Name: value" lines (CR and LF both end a line), a NUL, then the body.
    void ParseRequest(const unsigned char* raw, int length);

    void SetBody(const unsigned char* bytes, int length);
    const unsigned char* GetBody(int* length) const;

    // Replaces the response with a copy (null empties it). The buffer keeps 1,024,000 bytes to
    // spare so that following appends rarely reallocate.
    void SetResponse(const unsigned char* bytes, int length);
    void AppendResponse(const unsigned char* bytes, int length);
    // Not NUL-terminated: read it with GetResponseLength.
    const unsigned char* GetResponse() const { return response.get(); }
    int GetResponseLength() const { return responseLength; }

    // Drops headers, response and body, and stops an asynchronous send.
    void Free();

    [[nodiscard]] bool Send(bool synchronous);
    [[nodiscard]] bool SendSync();
    [[nodiscard]] bool SendAsync();
    // GET with the headers added. On success the response holds the body; a failure after the
    // connection stood keeps the bytes read (none for a refused status).
    [[nodiscard]] bool SendGet();
    // POST with the headers and the body. On success the response is replaced by the body (which
    // may be empty); on failure the previous response stays.
    [[nodiscard]] bool SendPost();
    // Starts a POST whose response is appended on the main thread as it arrives; true when it
    // started. Destroying the request or Free stops it.
    [[nodiscard]] bool SendPostAsync();
    // True once an asynchronous send has ended (or none was started).
    bool IsAsyncFinished() const;

    // Hands the URL to the user's browser; false when the URL is refused (only http, https, ftp
    // and mailto) or the browser cannot be started.
    [[nodiscard]] bool OpenInBrowser();

    std::string url;
    std::unique_ptr<unsigned char[]> response;
    int responseCapacity = 0;
    int responseLength = 0;
    std::unique_ptr<unsigned char[]> body;
    int bodyLength = 0;
    int method = 0;
    std::list<std::unique_ptr<CZR_HttpHeader>> headers;

private:
    std::unique_ptr<zr::net::UrlStream> stream;
};

// Decodes in place: "+" becomes a space, "%" and two hexadecimal digits the byte of that value;
// a "%" without two digits after it is dropped. Returns `text`.
char* ZR_UrlDecode(char* text);
// True when a GET of the URL succeeds with a non-empty body.
bool ZR_UrlHasData(const char* url);
