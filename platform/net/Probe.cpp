/*
 * Checks that a host is reachable by resolving its name and opening a TCP connection, all on a
 * detached worker thread. The caller and the worker share one steady-clock end point: the look-up,
 * each connect attempt and the caller's wait all stop there. The worker reports through an Attempt
 * held by a shared_ptr, so it can still write its result after the caller has returned.
 */
#include "platform/net/Probe.h"

#include "platform/files/FileHandles.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace zr::net {

namespace {

using Clock = std::chrono::steady_clock;

struct AddrInfoFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

// Clamped to [0, INT_MAX] because poll takes an int timeout. For example, 1500 ms left gives 1500,
// and an end already passed gives 0.
int MillisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() <= 0 ? 0 : int(std::min<long long>(left.count(), INT_MAX));
}

bool WaitWritable(int fd, Clock::time_point end) {
    pollfd entry{fd, POLLOUT, 0};
    for (;;) {
        const int left = MillisecondsLeft(end);
        if (left == 0) {
            return false;
        }
        const int ready = ::poll(&entry, 1, left);
        if (ready > 0) {
            return true;
        }
        // Only EINTR retries, and it recomputes the time left, so interruptions never stretch the
        // deadline.
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool ConnectsBefore(const addrinfo& address, Clock::time_point end) {
    zr::files::UniqueFd fd(::socket(address.ai_family,
                                    address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    address.ai_protocol));
    if (!fd.valid()) {
        return false;
    }
    // A non-blocking connect can still succeed at once, for example to a local address.
    if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) == 0) {
        return true;
    }
    // EINPROGRESS means the connect is pending. The socket turning writable marks its completion,
    // and SO_ERROR then tells success from failure.
    if (errno != EINPROGRESS || !WaitWritable(fd.get(), end)) {
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool ConnectBefore(const std::string& host, uint16_t port, Clock::time_point end) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is passed as digits, so no service-name look-up is needed.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    const AddrInfoList list(found);
    // Addresses are tried in turn against the same end, and any left untried when time runs out
    // are skipped.
    for (const addrinfo* a = list.get(); a && MillisecondsLeft(end) > 0; a = a->ai_next) {
        if (ConnectsBefore(*a, end)) {
            return true;
        }
    }
    return false;
}

// Shared by the caller and the worker, which may outlive the caller's wait.
struct Attempt {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool connected = false;
};

} // namespace

bool CanConnect(std::string_view host, uint16_t port, std::chrono::milliseconds deadline) {
    if (!IsValidHostName(host) || port == 0 || deadline.count() <= 0) {
        return false;
    }
    const auto end = Clock::now() + deadline;
    auto attempt = std::make_shared<Attempt>();
    try {
        // Detached: a look-up can hang past the deadline, and the caller must not wait for it.
        std::thread([attempt, name = std::string(host), port, end] {
            const bool connected = ConnectBefore(name, port, end);
            std::lock_guard<std::mutex> lock(attempt->mutex);
            attempt->finished = true;
            attempt->connected = connected;
            attempt->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> lock(attempt->mutex);
    attempt->done.wait_until(lock, end, [&attempt] { return attempt->finished; });
    // After a time-out, finished is still false, so the result is false even if the worker
    // connects later.
    return attempt->finished && attempt->connected;
}

} // namespace zr::net
