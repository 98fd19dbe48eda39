/*
 * Checks reachability by trying TCP connections to a list of endpoints, each within the probe's
 * deadline. The host constants are checked at compile time, and IsNetworkReachable builds a fresh
 * default probe on each call.
 */
#include "foundation/ZR_NetworkProbe.h"

#include "platform/net/Probe.h"

#include <algorithm>

static_assert(zr::net::IsValidHostName(kZRUpdateHost));
static_assert(zr::net::IsValidHostName(kZRProbeHostFirst));
static_assert(zr::net::IsValidHostName(kZRProbeHostSecond));

CZR_NetworkProbe::CZR_NetworkProbe()
    : CZR_NetworkProbe({{kZRProbeHostFirst, kZRProbePort}, {kZRProbeHostSecond, kZRProbePort}}) {}

CZR_NetworkProbe::CZR_NetworkProbe(std::vector<ZR_NetEndpoint> endpoints,
                                   std::chrono::milliseconds deadline)
    : endpoints(std::move(endpoints)), deadline(deadline) {}

bool CZR_NetworkProbe::IsReachable() const {
    // any_of stops at the first endpoint that connects, so later endpoints are tried only after
    // earlier ones fail.
    return std::any_of(endpoints.begin(), endpoints.end(), [this](const ZR_NetEndpoint& e) {
        return zr::net::CanConnect(e.host, e.port, deadline);
    });
}

bool IsNetworkReachable() {
    return CZR_NetworkProbe().IsReachable();
}
