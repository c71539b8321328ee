/*
 * Turns origin texts into a scheme, a host and an optional port, and matches a page's origin
 * against a parsed allow-list. FromEnvironment and Default both end in FromList, which puts each
 * entry through ParseOrigin. Allows puts the incoming origin through the same parser, so both
 * sides are lower-cased and checked alike before they are compared.
 */
#include "origin_policy.h"

#include <algorithm>
#include <cctype>

#include "platform/environment.h"

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsSchemeText(const std::string& text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

bool IsHostText(const std::string& text)
{
    // "[]" is too short for this branch and falls to the plain rule below, which refuses brackets.
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        return std::all_of(text.begin() + 1, text.end() - 1,
                           [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

std::optional<unsigned> DefaultPort(const std::string& scheme)
{
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    return std::nullopt;
}

}  // namespace

std::optional<OriginPolicy::Origin> OriginPolicy::ParseOrigin(const std::string& text)
{
    const auto separator = text.find("://");
    if (separator == std::string::npos) {
        return std::nullopt;
    }
    Origin origin;
    origin.scheme = Lower(text.substr(0, separator));
    std::string authority = text.substr(separator + 3);
    // The port follows the last colon that is not inside an IPv6 address.
    const auto bracket = authority.rfind(']');
    // In "[::1]" the last colon lies before the bracket, so there is no port; in "[::1]:8080" it
    // lies after it and the port is 8080.
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const std::string digits = authority.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return std::nullopt;
        }
        const unsigned long port = std::stoul(digits);
        if (port > 65535) {
            return std::nullopt;
        }
        origin.port = static_cast<unsigned>(port);
        authority.resize(colon);
    }
    origin.host = Lower(authority);
    if (!IsSchemeText(origin.scheme) || !IsHostText(origin.host)) {
        return std::nullopt;
    }
    return origin;
}

OriginPolicy OriginPolicy::Default()
{
    return FromList("http://127.0.0.1, https://127.0.0.1, http://localhost, https://localhost, "
                    "http://[::1], https://[::1]");
}

OriginPolicy OriginPolicy::FromList(const std::string& list)
{
    OriginPolicy policy;
    size_t start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        // Without a further comma the count is npos, which takes the rest of the list.
        const std::string entry = Trimmed(list.substr(start, comma == std::string::npos ? comma : comma - start));
        // An empty entry has no "://" and fails to parse, so a trailing comma adds nothing.
        if (auto origin = ParseOrigin(entry)) {
            policy.allowed_.push_back(std::move(*origin));
        }
        if (comma == std::string::npos) {
            return policy;
        }
        start = comma + 1;
    }
}

OriginPolicy OriginPolicy::FromEnvironment()
{
    const auto list = Platform::GetEnvironmentVariable(kAllowListVariable);
    // Blanks alone count as unset. A list whose entries all fail to parse does not: it gives an
    // empty policy, which allows nothing.
    if (list && !Trimmed(*list).empty()) {
        return FromList(*list);
    }
    return Default();
}

bool OriginPolicy::Allows(const std::string& text) const
{
    const auto origin = ParseOrigin(text);
    if (!origin) {
        return false;
    }
    const auto port = origin->port ? origin->port : DefaultPort(origin->scheme);
    return std::any_of(allowed_.begin(), allowed_.end(), [&](const Origin& entry) {
        return entry.scheme == origin->scheme && entry.host == origin->host && (!entry.port || entry.port == port);
    });
}
