/*
 * Answers the "Network." family: "HTTP.openURL" opens the decoded URL through CZR_HttpRequest in
 * the browser, "checkConnection" asks the family's probe, and every other name, all "FTP." ones
 * included, answers no result.
 */
#include "runtime/ZR_ApiNetwork.h"

#include "foundation/ZR_HttpRequest.h"

namespace {

constexpr std::string_view kHttpPrefix = "HTTP.";
constexpr std::string_view kFtpPrefix = "FTP.";

} // namespace

char* CZR_ApiNetwork::Handle(std::string_view method, const ZR_ApiArgs& args) {
    if (method.starts_with(kHttpPrefix)) {
        return method.substr(kHttpPrefix.size()) == "openURL" ? OpenUrl(args) : nullptr;
    }
    if (method.starts_with(kFtpPrefix)) {
        return nullptr;
    }
    return method == "checkConnection" ? CheckConnection(args) : nullptr;
}

char* CZR_ApiNetwork::OpenUrl(const ZR_ApiArgs& args) {
    const auto url = DecodeText(args, 0);
    CZR_HttpRequest request(url.get(), 0);
    return ResultBool(request.OpenInBrowser());
}

char* CZR_ApiNetwork::CheckConnection(const ZR_ApiArgs&) {
    return ResultBool(probe.IsReachable());
}
