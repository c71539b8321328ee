// Which web pages may open a connection to the service. A browser names the
// page's origin in every WebSocket handshake; without a check any page the
// user opens could drive the debugger through the service's port. Clients
// that send no Origin (not a browser) are let through by the server.
//
// An allow-list entry is "scheme://host" (any port) or "scheme://host:port";
// scheme and host compare without regard to case, an origin without a port has
// its scheme's default (80 for http and ws, 443 for https and wss). Entries not
// of that form are skipped; an origin not of that form ("null", one with a
// path or user) is never allowed.
#pragma once

#include <optional>
#include <string>
#include <vector>

class OriginPolicy {
public:
    static constexpr const char* kAllowListVariable = "QX_WEBSCOPE_ALLOWED_ORIGINS";

    // The pages of this machine: http and https on 127.0.0.1, localhost and
    // [::1], any port.
    static OriginPolicy Default();
    // Comma-separated entries, blanks around each ignored.
    static OriginPolicy FromList(const std::string& list);
    // The list QX_WEBSCOPE_ALLOWED_ORIGINS holds, when set and not empty;
    // otherwise the default.
    static OriginPolicy FromEnvironment();

    bool Allows(const std::string& origin) const;

private:
    struct Origin {
        std::string scheme;
        std::string host;
        std::optional<unsigned> port;
    };
    static std::optional<Origin> ParseOrigin(const std::string& text);

    std::vector<Origin> allowed_;
};
