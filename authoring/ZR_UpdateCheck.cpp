/*
 * Asks the update server for the latest version and compares it with the running one. Check first
 * asks the probe for a network, then builds the query URL from the product code and fetches a
 * small body with redirects refused. It passes the bytes to ZR_ParseUpdateAnswer, which splits
 * them at full stops with NextPiece and reads each piece with LeadingNumber. IsNewer then compares
 * the stored latest and current numbers.
 */
#include "authoring/ZR_UpdateCheck.h"

#include "platform/net/Http.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

constexpr char kQueryPath[] = "/swupdate/swvers.php?pcd=";
constexpr int64_t kProductCodeOffset = 5762;
// The answer is a few characters; anything longer is not an answer.
constexpr size_t kMaxAnswerBytes = 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal number at the start of the piece, after blanks and an optional sign; 0 when none.
int LeadingNumber(std::string_view piece) {
    size_t i = 0;
    while (i < piece.size() && IsBlank(piece[i])) {
        ++i;
    }
    const bool negative = i < piece.size() && piece[i] == '-';
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) {
        ++i;
    }
    int64_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        // The value is capped at INT_MAX + 1 so that a negated maximum still fits: "-99999999999"
        // stops at 2147483648 and becomes INT_MIN, while "99999999999" is clamped to INT_MAX.
        value = std::min<int64_t>(value * 10 + (piece[i] - '0'), int64_t(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The next run of characters between full stops, consumed from `rest`.
std::optional<std::string_view> NextPiece(std::string_view& rest) {
    // Leading full stops are skipped, so "..3..12" yields "3" and then "12"; text made only of
    // stops gives no piece.
    const size_t start = rest.find_first_not_of('.');
    if (start == std::string_view::npos) {
        rest = {};
        return std::nullopt;
    }
    rest.remove_prefix(start);
    // For the last piece find returns npos, and the min keeps the end inside the rest.
    const size_t end = std::min(rest.find('.'), rest.size());
    const std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(end);
    return piece;
}

} // namespace

bool ZR_ParseUpdateAnswer(const unsigned char* bytes, size_t length, int* major, int* minor) {
    // A null pointer reads as empty text, so the parse returns false instead of reading through
    // it.
    std::string_view rest(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
    rest = rest.substr(0, rest.find('\0'));
    const auto first = NextPiece(rest);
    if (!first) {
        return false;
    }
    *major = LeadingNumber(*first);
    const auto second = NextPiece(rest);
    if (!second) {
        return false;
    }
    *minor = LeadingNumber(*second);
    return true;
}

CZR_UpdateCheck::CZR_UpdateCheck(ZR_UpdateServer server, CZR_NetworkProbe probe)
    : server(std::move(server)), probe(std::move(probe)) {}

bool CZR_UpdateCheck::Check(int productCode, int major, int minor) {
    if (!probe.IsReachable()) {
        return false;
    }
    // These are reset before the fetch, so a failed query leaves zeros rather than an earlier
    // answer.
    latestMajor = 0;
    latestMinor = 0;
    currentMajor = major;
    currentMinor = minor;
    // The sum is taken in int64_t so that a code near INT_MAX cannot overflow; the program's code
    // 1189 is sent as 6951.
    url = server.base + kQueryPath + std::to_string(int64_t(productCode) + kProductCodeOffset);

    zr::net::HttpRequestSpec request;
    request.url = url;
    request.options.connectTimeout = server.connectTimeout;
    request.options.totalTimeout = server.totalTimeout;
    request.options.stallTimeout = server.totalTimeout;
    // The answer comes from the update server itself: a redirect (a captive portal's login
    // page, say) is no answer.
    request.options.maxRedirects = 0;
    request.options.maxResponseBytes = kMaxAnswerBytes;
    const zr::net::HttpResponse response = zr::net::Fetch(request);
    // A transport failure and any status other than 200 both count as no answer.
    if (!response.Succeeded() || response.status != 200) {
        return false;
    }
    return ZR_ParseUpdateAnswer(response.body.data(), response.body.size(), &latestMajor,
                                &latestMinor);
}

bool CZR_UpdateCheck::IsNewer() const {
    // Parts compare as integers, not as digits, so 3.10 is newer than 3.9.
    return latestMajor > currentMajor ||
           (latestMajor == currentMajor && latestMinor > currentMinor);
}
