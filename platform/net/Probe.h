#pragma once

// Whether a host can be reached: a TCP connection opened and closed again, without a shell and
// without ping. The name look-up and the connection run on a worker thread; the caller waits no
// longer than the deadline, even while a look-up hangs.

#include <chrono>
#include <cstdint>
#include <string_view>

namespace zr::net {

// A host name of dot-separated labels of letters, digits and "-" (no label empty, longer than 63
// or starting or ending with "-"), at most 253 characters; dotted IPv4 addresses pass too.
constexpr bool IsValidHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    size_t labelStart = 0;
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '.') {
            const char c = host[i];
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') || c == '-';
            if (!allowed) {
                return false;
            }
            continue;
        }
        const size_t length = i - labelStart;
        if (length == 0 || length > 63 || host[labelStart] == '-' || host[i - 1] == '-') {
            return false;
        }
        labelStart = i + 1;
    }
    return true;
}

// True when a TCP connection to the host's port opens within the deadline (each address the
// name resolves to is tried in turn). False at once for an invalid host name, port 0 or a
// deadline that is not positive. Thread-safe.
[[nodiscard]] bool CanConnect(std::string_view host, uint16_t port,
                              std::chrono::milliseconds deadline);

} // namespace zr::net
