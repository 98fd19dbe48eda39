#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: each connection carries one request, which is
// recorded and handed to the test's handler on a thread of its own. The handler writes what it
// likes (a whole response, part of one, nothing) and may wait for the test to open the gate.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zr::test {

struct LoopbackHttpRequest {
    std::string method;
    std::string target; // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name (any case); "" when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // The values of every header whose name, without the blanks around it, is `name` in any
    // case: what a lenient server would take for that header.
    std::vector<std::string> Values(std::string_view name) const;
};

class LoopbackHttpServer;

// One connection as the handler sees it.
class LoopbackHttpExchange {
public:
    const LoopbackHttpRequest& request;

    // Writes raw bytes; false once the peer has gone.
    bool Write(std::string_view bytes);
    // A whole response with Content-Length and "Connection: close".
    bool Respond(int status, std::string_view body,
                 const std::vector<std::pair<std::string, std::string>>& headers = {});
    // The status line and headers of a response whose body follows through Write and ends when
    // the connection closes.
    bool BeginResponse(int status,
                       const std::vector<std::pair<std::string, std::string>>& headers = {});
    // Blocks until the test opens the gate or the server stops; false when it stopped.
    bool WaitForGate();

private:
    friend class LoopbackHttpServer;
    LoopbackHttpExchange(const LoopbackHttpRequest& r, int fd, LoopbackHttpServer& s)
        : request(r), fd_(fd), server_(s) {}
    int fd_;
    LoopbackHttpServer& server_;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<void(LoopbackHttpExchange& exchange)>;

    // Listens on an ephemeral port of 127.0.0.1 at once.
    explicit LoopbackHttpServer(Handler handler);
    // Stops: wakes waiting handlers, closes every connection and joins every thread.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(std::string_view path) const;
    // The requests received so far, in order of arrival.
    std::vector<LoopbackHttpRequest> Requests() const;
    void OpenGate();

private:
    friend class LoopbackHttpExchange;
    void AcceptLoop();
    void Serve(int fd);
    bool WaitForGate();

    Handler handler_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable gateCv_;
    bool gateOpen_ = false;
    bool stopping_ = false;
    std::vector<LoopbackHttpRequest> requests_;
    std::vector<int> openFds_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// A port of 127.0.0.1 on which nothing listens (bound for a moment, then released).
uint16_t UnusedLoopbackPort();

} // namespace zr::test
