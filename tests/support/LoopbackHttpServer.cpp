#include "tests/support/LoopbackHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zr::test {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Gives the reason phrase for the status line; any code not listed gets a generic word.
const char* ReasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Leaving the port at 0 lets the kernel pick an ephemeral port, which getsockname then reads back.
int BindLoopback(uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// Reads the request head and a Content-Length body; false when the peer went first.
bool ReadRequest(int fd, LoopbackHttpRequest& request) {
    std::string data;
    size_t headEnd = std::string::npos;
    char buffer[4096];
    // Reads until the blank line that ends the head; any body bytes that arrived with it stay in
    // data.
    while (headEnd == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
        headEnd = data.find("\r\n\r\n");
    }
    const std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t space1 = first.find(' ');
    const size_t space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    // With no second space, space2 is npos and substr takes the rest of the line.
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        const size_t colon = line.find(':');
        // Lines without a colon are skipped; when such a line was the last one, lineEnd is npos
        // and the loop ends.
        if (colon == std::string::npos)
            continue;
        const size_t valueStart = line.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(line.substr(0, colon), valueStart == std::string::npos
                                                                ? std::string()
                                                                : line.substr(valueStart));
    }
    const std::string lengthText = request.Header("Content-Length");
    // Without Content-Length no body is awaited, as for a plain GET.
    const size_t wanted = lengthText.empty() ? 0 : std::stoul(lengthText);
    // Adding 4 skips the CRLFCRLF that ends the head; everything received after it starts the
    // body.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < wanted) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string LoopbackHttpRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (EqualNoCase(n, name))
            return v;
    }
    return {};
}

std::vector<std::string> LoopbackHttpRequest::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [n, v] : headers) {
        // Blanks and tabs around the name are cut, so " Host " matches "host" here but not in
        // Header.
        std::string_view trimmed = n;
        const size_t first = trimmed.find_first_not_of(" \t");
        trimmed = first == std::string_view::npos
                      ? std::string_view()
                      : trimmed.substr(first, trimmed.find_last_not_of(" \t") - first + 1);
        if (EqualNoCase(trimmed, name))
            values.push_back(v);
    }
    return values;
}

bool LoopbackHttpRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto& h) { return EqualNoCase(h.first, name); });
}

bool LoopbackHttpExchange::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE
        // in the test process.
        const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool LoopbackHttpExchange::BeginResponse(
    int status, const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    // Every response asks the client to close the connection, since each connection carries one
    // request.
    head += "Connection: close\r\n\r\n";
    return Write(head);
}

bool LoopbackHttpExchange::Respond(
    int status, std::string_view body,
    const std::vector<std::pair<std::string, std::string>>& headers) {
    auto all = headers;
    // Content-Length goes after the caller's headers.
    all.emplace_back("Content-Length", std::to_string(body.size()));
    return BeginResponse(status, all) && Write(body);
}

bool LoopbackHttpExchange::WaitForGate() {
    return server_.WaitForGate();
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = BindLoopback(&port_);
    if (listenFd_ < 0 || listen(listenFd_, 16) != 0)
        return;
    // Started only when listening succeeded; otherwise no thread runs and the destructor skips the
    // join.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // shutdown wakes any worker blocked in recv or send, but closing is left to Serve, so no
        // descriptor is closed twice.
        for (int fd : openFds_)
            shutdown(fd, SHUT_RDWR);
    }
    gateCv_.notify_all();
    // The acceptor is joined first so that workers_ no longer grows while it is walked.
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread& t : workers_)
        t.join();
    if (listenFd_ >= 0)
        close(listenFd_);
}

std::string LoopbackHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<LoopbackHttpRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::OpenGate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
    }
    gateCv_.notify_all();
}

bool LoopbackHttpServer::WaitForGate() {
    std::unique_lock<std::mutex> lock(mutex_);
    gateCv_.wait(lock, [this] { return gateOpen_ || stopping_; });
    return !stopping_;
}

void LoopbackHttpServer::AcceptLoop() {
    for (;;) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms timeout bounds how long the loop takes to notice stopping_.
        const int ready = poll(&p, 1, 20);
        // Holding the lock across accept and emplace_back means the destructor's shutdown covers
        // every connection that has a worker.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        if (ready <= 0)
            continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackHttpServer::Serve(int fd) {
    LoopbackHttpRequest request;
    if (ReadRequest(fd, request)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the handler runs, so Requests() shows it even while the handler
            // waits at the gate.
            requests_.push_back(request);
        }
        LoopbackHttpExchange exchange(request, fd, *this);
        handler_(exchange);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown(fd, SHUT_RDWR);
    close(fd);
    // Done under the same lock as the destructor's shutdown, so that shutdown never touches a
    // descriptor that is already closed.
    openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
}

uint16_t UnusedLoopbackPort() {
    uint16_t port = 0;
    // The port is free once the socket closes, but nothing reserves it after that.
    const int fd = BindLoopback(&port);
    if (fd >= 0)
        close(fd);
    return port;
}

} // namespace zr::test
