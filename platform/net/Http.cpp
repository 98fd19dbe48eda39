/*
 * Runs HTTP, HTTPS and FTP transfers through libcurl, either as a blocking Fetch or as streams
 * whose bytes are posted to the main thread. Transfer carries one request through its redirect
 * chain: OnHeader keeps the last response's headers and Location, OnBody starts the response at
 * its first byte, and Run follows redirects itself. That keeps the caller's headers with their
 * origin and never steps down from https to http. UrlStream shares a State with a worker thread
 * that posts start, data and end to the main thread. A stream that is let go is cancelled and
 * handed to the Reaper, which joins its thread once it is done.
 */
#include "platform/net/Http.h"

#include "platform/toolbox/EventLoop.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace zr::net {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// Response headers are bounded apart from the body; libcurl bounds only each single line.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

// Extra trusted certificates in PEM form for tests; the mutex guards pem against a worker's
// transfer reading it while a test sets it.
struct TrustedForTesting {
    std::mutex mutex;
    std::string pem;
};

TrustedForTesting& TrustedCertificates() {
    static TrustedForTesting trusted;
    return trusted;
}

// Initialises libcurl once per process on first use; the static's initialisation is thread-safe,
// and a failure is not retried.
void InitCurlOnce() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
        return p == std::tolower(static_cast<unsigned char>(t));
    });
}

// lower must already be in lower case, as for StartsWithNoCase.
bool EqualsNoCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && StartsWithNoCase(text, lower);
}

bool IsHttpUrl(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// The explicit length keeps the NUL in the set; built from the literal alone, the view would stop
// before it.
bool HoldsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string_view TrimLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Servers read a header's name without the blanks around it, so names are compared and sent
// that way.
std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// Scheme, host and port (the scheme's default when none is written), in lower case; empty when
// the URL does not parse.
std::string OriginOf(const std::string& url) {
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    std::string origin;
    for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK)
            return {};
        const std::unique_ptr<char, CurlTextDeleter> owned(text);
        origin += LowerCase(owned.get());
        origin += '/';
    }
    return origin;
}

// A Location value against the URL of the response it came with; empty when either is no URL.
std::string ResolveLocation(const std::string& base, const std::string& location) {
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    // Setting a second URL on a parsed handle resolves it against the first, so relative Locations
    // work. CURLU_URLENCODE encodes characters a server left raw, and CURLU_NON_SUPPORT_SCHEME
    // lets any scheme parse, so that FollowRedirect can refuse it by name.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK)
        return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return {};
    const std::unique_ptr<char, CurlTextDeleter> owned(text);
    return owned.get();
}

// An empty origin is refused first, so two URLs that do not parse never count as the same origin.
bool SameOrigin(const std::string& a, const std::string& b) {
    const std::string origin = OriginOf(a);
    return !origin.empty() && origin == OriginOf(b);
}

// Other 3xx codes, 304 among them, are not followed, and Begin refuses them as statuses outside
// 2xx.
bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The caller's headers as they go out: names trimmed, framing headers and empty names left out,
// and of several headers with one name only the last. False when one cannot be sent safely.
bool OutgoingHeaders(const std::vector<HttpHeader>& in, std::vector<HttpHeader>& out,
                     std::string& problem) {
    // Walking backwards and keeping the first of each name keeps the last of duplicates, and the
    // final reverse restores the caller's order. Example: A:1, B:2, a:3 gives B:2, a:3.
    std::set<std::string> seen;
    for (auto h = in.rbegin(); h != in.rend(); ++h) {
        if (HoldsLineBreakOrNul(h->name) || HoldsLineBreakOrNul(h->value)) {
            problem = "a header holds a line break";
            return false;
        }
        const std::string_view name = TrimBlanks(h->name);
        // A colon in the name would end it early on the wire and turn the rest into its value.
        if (name.find(':') != std::string_view::npos) {
            problem = "a header name holds a colon";
            return false;
        }
        // The transfer frames the body itself; a caller's length would let it end the
        // request early and smuggle another one behind it.
        std::string key = LowerCase(name);
        if (key.empty() || key == "content-length" || key == "transfer-encoding" ||
            !seen.insert(std::move(key)).second)
            continue;
        out.push_back({std::string(name), h->value});
    }
    std::reverse(out.begin(), out.end());
    return true;
}

// The receiving side of one transfer: `onStart` once the final response's body begins (or the
// transfer ended without one), `onData` for its bytes.
struct Receiver {
    std::function<void(int status, const std::vector<HttpHeader>& headers)> onStart;
    std::function<void(const std::uint8_t* data, size_t size)> onData;
    // Null for Fetch; read from libcurl's callbacks on the thread that runs the transfer.
    const std::atomic<bool>* cancelled = nullptr;
};

// One request of a redirect chain.
struct Hop {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    // The caller's headers go only to the origin it named.
    bool withHeaders = true;
};

// One Transfer per Run: it reuses one easy handle for every hop of a redirect chain, and each
// static callback gets this as its user pointer.
class Transfer {
public:
    Transfer(const HttpRequestSpec& request, Receiver receiver)
        : request_(request), receiver_(std::move(receiver)), http_(IsHttpUrl(request.url)) {}

    HttpResponse Run();

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    void ConfigureOnce();
    [[nodiscard]] bool Configure(const Hop& hop, HeaderList& headers, std::string& problem);
    [[nodiscard]] bool Begin();
    [[nodiscard]] bool FollowRedirect(Hop& hop, int redirects);
    bool Cancelled() const { return receiver_.cancelled && receiver_.cancelled->load(); }
    void Fail(HttpError error, std::string message);
    void Finish(CURLcode code, const char* detail);

    // Borrowed: the request must outlive Run.
    const HttpRequestSpec& request_;
    Receiver receiver_;
    // False for ftp: no status is read and Begin never refuses.
    const bool http_;
    CURL* easy_ = nullptr;
    HttpResponse response_;
    // Begin has run for the current hop.
    bool started_ = false;
    // Begin refused a final status outside 2xx; Finish reports it as HttpError::Status.
    bool statusRefused_ = false;
    // OnProgress saw no movement for longer than stallTimeout.
    bool stalled_ = false;
    std::string url_;      // of the current request
    std::string location_; // the current response's Location header
    // Where the current response redirects to, when it is to be followed.
    std::string redirectTo_;
    // Body bytes passed to onData, checked against maxResponseBytes.
    size_t received_ = 0;
    // Summed over every response of the chain and not reset per hop, so the limit covers all
    // headers together.
    size_t headerBytes_ = 0;
    curl_off_t downloaded_ = 0;
    curl_off_t uploaded_ = 0;
    std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
};

// Returning fewer bytes than given makes libcurl stop with a write error. The TooLarge set here
// stays, because Finish keeps an error already set unless a stall, a cancel or a refused status
// comes first.
size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->headerBytes_ += size * count;
    if (t->headerBytes_ > kMaxHeaderBytes) {
        t->response_.error = HttpError::TooLarge;
        return 0;
    }
    const std::string_view line = TrimLineEnd(std::string_view(data, size * count));
    // Each response of a redirect chain starts with its status line; keep only the last one's.
    if (StartsWithNoCase(line, "http/")) {
        t->response_.headers.clear();
        t->location_.clear();
        return size * count;
    }
    // Lines without a colon, such as the blank line ending the headers, are passed over.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return size * count;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    if (EqualsNoCase(name, "location"))
        t->location_ = TrimBlanks(value);
    // The name is stored as received, untrimmed, while the Location match above uses the trimmed
    // name.
    t->response_.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    return size * count;
}

// Runs once per hop, at the first body byte or, when no body came, after perform. Returning false
// makes OnBody stop the transfer. For a redirect, Run then sees redirectTo_ set and follows it;
// for any other status outside 2xx, statusRefused_ turns the result into HttpError::Status.
bool Transfer::Begin() {
    started_ = true;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (http_) {
        response_.status = static_cast<int>(status);
        // Redirects are followed here, not by libcurl, which would carry the caller's headers
        // to any host and from https down to http. The body of a redirect is not read.
        if (request_.options.maxRedirects > 0 && IsFollowedRedirect(status) && !location_.empty()) {
            redirectTo_ = ResolveLocation(url_, location_);
            // A Location that does not resolve falls through to the status check, so such a 302 is
            // refused as a status.
            if (!redirectTo_.empty())
                return false;
        }
        if (status < 200 || status > 299) {
            statusRefused_ = true;
            return false;
        }
    }
    if (receiver_.onStart)
        receiver_.onStart(response_.status, response_.headers);
    return true;
}

// Any return below n aborts the transfer. The limit is tested by subtraction so that received_
// plus n cannot overflow: with a limit of 1000 and 900 received, a block of 200 exceeds the 100
// left and gives TooLarge.
size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    if (t->Cancelled())
        return 0;
    if (!t->started_ && !t->Begin())
        return 0;
    if (n > t->request_.options.maxResponseBytes - t->received_) {
        t->response_.error = HttpError::TooLarge;
        return 0;
    }
    t->received_ += n;
    t->receiver_.onData(reinterpret_cast<const std::uint8_t*>(data), n);
    return n;
}

// Also the stall watch: libcurl's own low-speed check averages over several seconds, too coarse
// for short limits.
int Transfer::OnProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                         curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(self);
    if (t->Cancelled())
        return 1;
    const auto now = std::chrono::steady_clock::now();
    // A change in either count is activity and restarts the stall clock. libcurl calls this even
    // while idle, which is how a stall is noticed: with stallTimeout at 2000 ms, the first call
    // more than 2 s after the last change aborts the transfer.
    if (downloaded != t->downloaded_ || uploaded != t->uploaded_) {
        t->downloaded_ = downloaded;
        t->uploaded_ = uploaded;
        t->lastActivity_ = now;
        return 0;
    }
    const auto stall = t->request_.options.stallTimeout;
    if (stall.count() > 0 && now - t->lastActivity_ > stall) {
        t->stalled_ = true;
        return 1;
    }
    return 0;
}

// Settings that hold for every hop. Redirects are left to Run. NOSIGNAL keeps libcurl from using
// signals on worker threads. MAXFILESIZE lets libcurl refuse a body whose stated size is too large
// before it arrives, with the limit clamped so that a size_t fits a curl_off_t.
void Transfer::ConfigureOnce() {
    const HttpOptions& o = request_.options;
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Only these schemes can be used, whatever URL reaches libcurl.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeout.count()));
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<size_t>(o.maxResponseBytes, INT64_MAX)));
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // Read under the hook's mutex, so a transfer sees either the whole PEM a test set or none of
    // it.
    TrustedForTesting& trusted = TrustedCertificates();
    std::lock_guard<std::mutex> lock(trusted.mutex);
    if (!trusted.pem.empty()) {
        // libcurl copies the blob.
        curl_blob blob{trusted.pem.data(), trusted.pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }
}

// Sets the URL, headers and method for one hop. libcurl keeps the list pointer, so headers must
// outlive curl_easy_perform, and Run keeps it alive for the hop.
bool Transfer::Configure(const Hop& hop, HeaderList& headers, std::string& problem) {
    url_ = hop.url;
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    std::vector<HttpHeader> outgoing;
    // The caller's headers are checked on every hop, including one that will not send them, so a
    // bad header fails the request before anything is sent.
    if (!OutgoingHeaders(request_.headers, outgoing, problem))
        return false;
    if (!hop.withHeaders)
        outgoing.clear();
    bool callerSetExpect = false;
    for (const HttpHeader& h : outgoing) {
        callerSetExpect = callerSetExpect || EqualsNoCase(h.name, "expect");
        // "Name;" is how an empty value is sent; "Name:" alone would remove the header.
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // The list is released to the append and taken back from its return value.
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    if (hop.method == HttpMethod::Post) {
        // No "100-continue" handshake: servers that do not know it would stall the body.
        if (!callerSetExpect)
            headers.reset(curl_slist_append(headers.release(), "Expect:"));
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request_.body.size()));
        // The body is copied at this call, so the size is set first: libcurl then copies exactly
        // body.size() bytes, NUL bytes included.
        curl_easy_setopt(
            easy_, CURLOPT_COPYPOSTFIELDS,
            request_.body.empty() ? "" : reinterpret_cast<const char*>(request_.body.data()));
    } else {
        // Also resets a POST left by an earlier hop, as when a 303 turns it into a GET.
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers.get());
    return true;
}

// Any code not listed is a generic transfer failure.
HttpError ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpError::RefusedScheme;
    case CURLE_URL_MALFORMAT:
        return HttpError::BadRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return HttpError::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpError::TooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::TooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Cancelled;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return HttpError::Security;
    default:
        return HttpError::Transfer;
    }
}

void Transfer::Fail(HttpError error, std::string message) {
    response_.error = error;
    response_.message = std::move(message);
}

// The order decides the error: a stall outranks a cancel, both outrank a refused status, and an
// error a callback already set is kept over the code's mapping. Example: a stall aborts with
// CURLE_ABORTED_BY_CALLBACK, yet the result is TimedOut, not Cancelled.
void Transfer::Finish(CURLcode code, const char* detail) {
    if (http_) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        response_.status = static_cast<int>(status);
    }
    if (code == CURLE_OK)
        return;
    if (stalled_)
        response_.error = HttpError::TimedOut;
    else if (Cancelled())
        response_.error = HttpError::Cancelled;
    else if (statusRefused_)
        response_.error = HttpError::Status;
    else if (response_.error == HttpError::None)
        response_.error = ErrorOf(code);
    // When detail, libcurl's error buffer, is empty, the generic text for the code is used
    // instead.
    if (response_.error == HttpError::Status)
        response_.message = "the server answered " + std::to_string(response_.status);
    else if (stalled_)
        response_.message =
            "nothing moved for " + std::to_string(request_.options.stallTimeout.count()) + " ms";
    else
        response_.message = detail[0] ? detail : curl_easy_strerror(code);
}

// Takes redirectTo_ whatever the outcome. redirects counts the hops already followed: with
// maxRedirects at 2, two redirects are followed, so three requests are made, and a third redirect
// is refused.
bool Transfer::FollowRedirect(Hop& hop, int redirects) {
    std::string next = std::move(redirectTo_);
    redirectTo_.clear();
    if (redirects >= request_.options.maxRedirects) {
        Fail(HttpError::TooManyRedirects,
             "more than " + std::to_string(request_.options.maxRedirects) + " redirects");
        return false;
    }
    if (!IsHttpUrl(next)) {
        Fail(HttpError::RefusedScheme, "a redirect may lead only to http or https");
        return false;
    }
    if (StartsWithNoCase(hop.url, "https://") && !StartsWithNoCase(next, "https://")) {
        Fail(HttpError::Security, "a redirect from https down to http is refused");
        return false;
    }
    // Once headers are dropped on a hop to another origin they stay dropped, even if a later hop
    // returns to the first origin.
    hop.withHeaders = hop.withHeaders && SameOrigin(hop.url, next);
    const int status = response_.status;
    // A 303 always becomes GET, and a 301 or 302 turns a POST into a GET; 307 and 308 keep the
    // method and the body.
    if (status == 303 || (hop.method == HttpMethod::Post && (status == 301 || status == 302)))
        hop.method = HttpMethod::Get;
    hop.url = std::move(next);
    return true;
}

// Runs every hop on one handle and works out the time left before each, so totalTimeout bounds the
// whole chain, not each request.
HttpResponse Transfer::Run() {
    if (!IsFetchableUrl(request_.url)) {
        Fail(HttpError::RefusedScheme, "only http, https and ftp URLs are fetched");
        return std::move(response_);
    }
    InitCurlOnce();
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        Fail(HttpError::Transfer, "no transfer handle");
        return std::move(response_);
    }
    easy_ = easy.get();
    ConfigureOnce();
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, detail);
    const std::chrono::milliseconds total = request_.options.totalTimeout;
    const auto deadline = std::chrono::steady_clock::now() + total;
    Hop hop{request_.url, request_.method, true};
    for (int redirects = 0;; ++redirects) {
        HeaderList headers;
        std::string problem;
        if (!Configure(hop, headers, problem)) {
            Fail(HttpError::BadRequest, problem);
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (total.count() > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            if (left.count() <= 0) {
                Fail(HttpError::TimedOut, "the transfer took too long");
                break;
            }
            curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        }
        // State for the hop is reset; lastActivity_ restarts so that time spent in earlier hops
        // does not count as a stall.
        started_ = false;
        statusRefused_ = false;
        detail[0] = '\0';
        lastActivity_ = now;
        CURLcode code = curl_easy_perform(easy_);
        // A response without a body never reached OnBody.
        if (code == CURLE_OK && !started_ && !Begin())
            code = CURLE_WRITE_ERROR;
        // Anything but a redirect to follow ends the chain, and no redirect is followed once the
        // transfer is cancelled or stalled.
        if (redirectTo_.empty() || Cancelled() || stalled_) {
            Finish(code, detail);
            break;
        }
        if (!FollowRedirect(hop, redirects))
            break;
    }
    return std::move(response_);
}

// Worker threads of streams whose owner has let go of them; joined once they are done, and at
// exit after being cancelled.
class Reaper {
public:
    struct Entry {
        std::thread thread;
        std::shared_ptr<UrlStream::State> state;
    };
    // A function-local static, so its destructor runs at exit and joins every worker still held.
    static Reaper& Instance() {
        static Reaper reaper;
        return reaper;
    }
    void Adopt(Entry entry);
    ~Reaper();

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace

// Shared by the UrlStream, its worker and every posted task, so it lives until the last of them
// lets go.
struct UrlStream::State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> workerDone{false};
    // File streams: chunks posted and not yet delivered, which hold the worker back.
    std::mutex flowMutex;
    std::condition_variable flow;
    // Guarded by flowMutex; never more than kFileChunksAhead.
    size_t chunksAhead = 0;
    // Main thread only.
    UrlStreamClient client;
    bool ended = false;
    std::thread worker;

    // Any thread; wakes a worker waiting for the main thread.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(flowMutex);
            // Set under flowMutex so that a worker between its wait check and its sleep cannot
            // miss the notify.
            cancelled = true;
        }
        flow.notify_all();
    }
};

namespace {

// Finished workers are moved out under the lock and joined after it is released, so joining never
// holds up other callers; the new entry stays until its worker is done.
void Reaper::Adopt(Entry entry) {
    std::vector<Entry> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto finished = [](const Entry& e) { return e.state->workerDone.load(); };
        auto split = std::stable_partition(entries_.begin(), entries_.end(),
                                           [&](const Entry& e) { return !finished(e); });
        std::move(split, entries_.end(), std::back_inserter(done));
        entries_.erase(split, entries_.end());
        entries_.push_back(std::move(entry));
    }
    for (Entry& e : done)
        e.thread.join();
}

Reaper::~Reaper() {
    // All stop at once, so exit waits for the slowest worker, not for their sum.
    for (Entry& e : entries_)
        e.state->Stop();
    for (Entry& e : entries_)
        e.thread.join();
}

using StatePtr = std::shared_ptr<UrlStream::State>;

// Runs `deliver` on the main thread unless the stream was cancelled by then.
void PostToClient(const StatePtr& state, std::function<void(UrlStream::State&)> deliver) {
    // The shared pointer lets the task run after the UrlStream is gone; the check on the main
    // thread drops anything posted before Cancel ran.
    zr::tb::PostToMainThread([state, deliver = std::move(deliver)] {
        if (!state->cancelled)
            deliver(*state);
    });
}

void PostEnd(const StatePtr& state, HttpResponse outcome) {
    // ended is set first, so Finished is already true inside onEnd. The client is moved out before
    // the call, so onEnd may drop the stream without destroying the function it is running.
    PostToClient(state, [outcome = std::move(outcome)](UrlStream::State& s) {
        s.ended = true;
        UrlStreamClient client = std::move(s.client);
        s.client = {};
        if (client.onEnd)
            client.onEnd(outcome);
    });
}

void RunStream(const StatePtr& state, const HttpRequestSpec& request, size_t chunkSize) {
    Receiver receiver;
    receiver.cancelled = &state->cancelled;
    // These lambdas capture by reference; they run only inside the Run below, while state and
    // chunkSize are alive.
    receiver.onStart = [&](int status, const std::vector<HttpHeader>& headers) {
        PostToClient(state, [status, headers](UrlStream::State& s) {
            if (s.client.onStart)
                s.client.onStart(status, headers);
        });
    };
    receiver.onData = [&](const std::uint8_t* data, size_t size) {
        // Example: 10,000 bytes with a chunkSize of 4096 post three chunks of 4096, 4096 and 1808
        // bytes.
        for (size_t at = 0; at < size; at += chunkSize) {
            std::vector<std::uint8_t> chunk(data + at, data + std::min(size, at + chunkSize));
            PostToClient(state, [chunk = std::move(chunk)](UrlStream::State& s) {
                if (s.client.onData)
                    s.client.onData(chunk.data(), chunk.size());
            });
        }
    };
    // The end, with any error, is posted after every start and data task of the transfer.
    PostEnd(state, Transfer(request, std::move(receiver)).Run());
}

// Back-pressure for file streams: the worker posts at most this many chunks not yet delivered.
constexpr size_t kFileChunksAhead = 2;

// Status 0 marks a file start rather than an HTTP one. A read of 0 ends the stream, and a negative
// read ends it with a Transfer error. A cancel noticed before a read counts as the end of the
// file, while a cancel seen while waiting returns without posting an end.
void RunFileStream(const StatePtr& state, zr::files::RegularFile& file, size_t chunkSize) {
    PostToClient(state, [](UrlStream::State& s) {
        if (s.client.onStart)
            s.client.onStart(0, {});
    });
    HttpResponse outcome;
    for (;;) {
        std::vector<std::uint8_t> chunk(chunkSize);
        const int64_t read = state->cancelled ? 0 : file.Read(chunk.data(), chunk.size());
        if (read < 0) {
            outcome.error = HttpError::Transfer;
            outcome.message = "the file could not be read";
        }
        if (read <= 0)
            break;
        chunk.resize(static_cast<size_t>(read));
        {
            std::unique_lock<std::mutex> lock(state->flowMutex);
            state->flow.wait(
                lock, [&] { return state->cancelled || state->chunksAhead < kFileChunksAhead; });
            if (state->cancelled)
                return;
            ++state->chunksAhead;
        }
        // The count is released even when the chunk is not delivered, so a waiting worker is woken
        // either way.
        zr::tb::PostToMainThread([state, chunk = std::move(chunk)] {
            if (!state->cancelled && state->client.onData) {
                // The client may be dropped from inside its own call.
                const auto onData = state->client.onData;
                onData(chunk.data(), chunk.size());
            }
            {
                std::lock_guard<std::mutex> lock(state->flowMutex);
                --state->chunksAhead;
            }
            state->flow.notify_all();
        });
    }
    PostEnd(state, std::move(outcome));
}

} // namespace

bool IsFetchableUrl(std::string_view url) {
    return IsHttpUrl(url) || StartsWithNoCase(url, "ftp://");
}

// Runs on the calling thread and gathers the body in memory. A refused status leaves the body
// empty, while other errors return whatever arrived before the failure.
HttpResponse Fetch(const HttpRequestSpec& request) {
    std::vector<std::uint8_t> body;
    Receiver receiver;
    receiver.onData = [&body](const std::uint8_t* data, size_t size) {
        body.insert(body.end(), data, data + size);
    };
    HttpResponse response = Transfer(request, std::move(receiver)).Run();
    if (response.error != HttpError::Status)
        response.body = std::move(body);
    return response;
}

UrlStream::UrlStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<UrlStream> UrlStream::Start(HttpRequestSpec request, UrlStreamClient client,
                                            size_t chunkSize) {
    // The toolbox's posting state must exist before any worker posts to it, and outlive the
    // worker threads joined at exit.
    (void)zr::tb::IsMainThread();
    InitCurlOnce();
    auto state = std::make_shared<State>();
    state->client = std::move(client);
    // A chunkSize of 0 is taken as 1, which keeps the chunking loop moving.
    chunkSize = std::max<size_t>(chunkSize, 1);
    // The request is moved into the thread, because Transfer keeps only a reference to it.
    state->worker = std::thread([state, request = std::move(request), chunkSize] {
        RunStream(state, request, chunkSize);
        state->workerDone = true;
    });
    return std::unique_ptr<UrlStream>(new UrlStream(std::move(state)));
}

std::unique_ptr<UrlStream> UrlStream::StartFile(zr::files::RegularFile file, UrlStreamClient client,
                                                size_t chunkSize) {
    (void)zr::tb::IsMainThread();
    auto state = std::make_shared<State>();
    state->client = std::move(client);
    chunkSize = std::max<size_t>(chunkSize, 1);
    state->worker = std::thread([state, file = std::move(file), chunkSize]() mutable {
        RunFileStream(state, file, chunkSize);
        state->workerDone = true;
    });
    return std::unique_ptr<UrlStream>(new UrlStream(std::move(state)));
}

// Cancels first so the worker stops soon; the Reaper then owns the thread and joins it once it is
// done, so destruction does not wait on the network.
UrlStream::~UrlStream() {
    Cancel();
    Reaper::Instance().Adopt({std::move(state_->worker), state_});
}

// Dropping the client on the main thread, while posted tasks check cancelled before delivering,
// means no client callback runs after Cancel.
void UrlStream::Cancel() {
    state_->Stop();
    state_->client = {};
}

// True once onEnd has been delivered or the stream was cancelled.
bool UrlStream::Finished() const {
    return state_->ended || state_->cancelled;
}

// Applies to transfers configured afterwards; an empty string leaves libcurl's default
// certificates in use.
void SetTrustedCertificatesForTesting(std::string pem) {
    TrustedForTesting& trusted = TrustedCertificates();
    std::lock_guard<std::mutex> lock(trusted.mutex);
    trusted.pem = std::move(pem);
}

} // namespace zr::net
