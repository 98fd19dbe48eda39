#pragma once

// HTTP, HTTPS and FTP transfers. Certificates are always checked; only the http, https and ftp
// schemes are accepted, every transfer has a connect time-out and a size bound, and an HTTP
// status outside 200-299 is a failure. Redirects are bounded and lead only to http and https,
// never from https down to http; the caller's headers follow them only within the origin
// (scheme, host and port) of the request, and a POST turns into a GET after 301, 302 and 303.

#include "platform/files/RegularFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zr::net {

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{15000};
    // The whole transfer; 0 for none.
    std::chrono::milliseconds totalTimeout{0};
    // A transfer that moves no byte either way for this long fails; 0 for none.
    std::chrono::milliseconds stallTimeout{30000};
    int maxRedirects = 5;
    size_t maxResponseBytes = 64u * 1024u * 1024u;
};

struct HttpRequestSpec {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent in order, each name without the blanks around it. Names are compared that way and
    // in any case: a header with an empty name, Content-Length or Transfer-Encoding is skipped
    // (the body's framing is the transfer's own), and of several with one name only the last
    // is sent. A name holding ":", or a name or value holding CR, LF or NUL, fails the request.
    std::vector<HttpHeader> headers;
    // The POST body (ignored for GET).
    std::vector<std::uint8_t> body;
    HttpOptions options;
};

enum class HttpError {
    None,
    RefusedScheme, // not http, https or ftp
    BadRequest,    // a malformed URL or header
    Connect,       // host not found or connection refused
    TimedOut,      // connect, stall or total time-out
    Status,        // the server answered with a status outside 200-299
    TooLarge,      // the response passed HttpOptions::maxResponseBytes
    TooManyRedirects,
    Security, // certificate or TLS failure, or a redirect from https to http
    Transfer, // any other failure during the transfer
    Cancelled,
};

struct HttpResponse {
    HttpError error = HttpError::None;
    int status = 0;                  // the last HTTP status received, 0 when none
    std::vector<HttpHeader> headers; // of the final response, in the order received
    std::vector<std::uint8_t> body;
    std::string message; // a short description of the failure

    bool Succeeded() const { return error == HttpError::None; }
};

// True for a URL whose scheme is http, https or ftp (any case).
bool IsFetchableUrl(std::string_view url);

// One blocking transfer. The body read so far is kept on failure, except for a status failure,
// whose body is dropped.
[[nodiscard]] HttpResponse Fetch(const HttpRequestSpec& request);

// What an asynchronous stream reports, always on the main thread (posted through the toolbox's
// event loop) and in this order: OnStart once, when the final response begins with a status of
// 200-299; OnData for each chunk in order; OnEnd once, with the outcome (its body is empty; on
// failure OnStart may not have come). Nothing is reported after Cancel.
struct UrlStreamClient {
    std::function<void(int status, const std::vector<HttpHeader>& headers)> onStart;
    std::function<void(const std::uint8_t* data, size_t size)> onData;
    std::function<void(const HttpResponse& outcome)> onEnd;
};

// A transfer run on a worker thread. Create, cancel and destroy it on the main thread.
class UrlStream {
public:
    // Starts the transfer at once; chunks passed to OnData hold at most `chunkSize` bytes.
    static std::unique_ptr<UrlStream> Start(HttpRequestSpec request, UrlStreamClient client,
                                            size_t chunkSize = 102400);
    // Passes an open file's bytes the same way: OnStart with status 0 and no headers, its chunks,
    // OnEnd (HttpError::Transfer when a read fails). The worker reads at most a few chunks
    // ahead of the main thread, so neither the whole file nor the event loop is held up.
    static std::unique_ptr<UrlStream> StartFile(zr::files::RegularFile file, UrlStreamClient client,
                                                size_t chunkSize = 102400);
    // Cancels (see Cancel) without waiting for the worker thread, which ends on its own.
    ~UrlStream();
    UrlStream(const UrlStream&) = delete;
    UrlStream& operator=(const UrlStream&) = delete;

    // Stops the transfer and drops the client: no callback runs after this returns, including
    // those already posted. Harmless when the stream has ended or was cancelled before.
    void Cancel();
    // True once OnEnd has run or Cancel was called.
    bool Finished() const;

    struct State;

private:
    explicit UrlStream(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// Test hook: PEM certificates trusted in place of the system's authorities; empty restores them.
void SetTrustedCertificatesForTesting(std::string pem);

} // namespace zr::net
