// Which page origins may connect: the default of this machine's pages, and an
// allow-list that replaces it.
#include <gtest/gtest.h>

#include "origin_policy.h"
#include "qx_testing/scoped_environment.h"

namespace {

struct OriginCase {
    const char* allowList;  // null: the default
    const char* origin;
    bool allowed;
};

const OriginCase kOriginCases[] = {
    {nullptr, "http://127.0.0.1:8000", true},
    {nullptr, "http://127.0.0.1", true},
    {nullptr, "https://localhost:4443", true},
    {nullptr, "HTTP://LocalHost:80", true},
    {nullptr, "http://[::1]:9000", true},
    {nullptr, "https://[::1]", true},
    {nullptr, "http://example.test", false},
    {nullptr, "http://127.0.0.1.example.test", false},
    {nullptr, "http://localhost.example.test:80", false},
    {nullptr, "ws://127.0.0.1:8000", false},
    {nullptr, "file://", false},
    {nullptr, "null", false},
    {nullptr, "http://127.0.0.1:8000/page", false},
    {nullptr, "http://user@127.0.0.1", false},
    {nullptr, "http://127.0.0.1:", false},
    {nullptr, "http://127.0.0.1:99999", false},
    {"https://tools.example.test", "https://tools.example.test:8443", true},
    {"https://tools.example.test", "http://tools.example.test", false},
    {"https://tools.example.test", "http://127.0.0.1:8000", false},
    {" http://a.example.test:8080 , https://b.example.test ", "http://a.example.test:8080", true},
    {" http://a.example.test:8080 , https://b.example.test ", "http://a.example.test:8081", false},
    {" http://a.example.test:8080 , https://b.example.test ", "https://B.Example.Test", true},
    {"http://a.example.test:80", "http://a.example.test", true},
    {"https://a.example.test:443", "https://a.example.test", true},
    {"http://a.example.test/path, null", "http://a.example.test", false},
    {"http://a.example.test/path, null", "null", false},
};

TEST(OriginPolicy, AllowsOnlyTheListedOrigins)
{
    for (const OriginCase& row : kOriginCases) {
        SCOPED_TRACE(std::string(row.allowList ? row.allowList : "(default)") + " / " + row.origin);
        const OriginPolicy policy = row.allowList ? OriginPolicy::FromList(row.allowList) : OriginPolicy::Default();
        EXPECT_EQ(policy.Allows(row.origin), row.allowed);
    }
}

TEST(OriginPolicy, TheVariableReplacesTheDefaultWhenNotEmpty)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set(OriginPolicy::kAllowListVariable, "https://tools.example.test");
    EXPECT_TRUE(OriginPolicy::FromEnvironment().Allows("https://tools.example.test"));
    EXPECT_FALSE(OriginPolicy::FromEnvironment().Allows("http://127.0.0.1:8000"));
    environment.Set(OriginPolicy::kAllowListVariable, "  ");
    EXPECT_TRUE(OriginPolicy::FromEnvironment().Allows("http://127.0.0.1:8000"));
    environment.Unset(OriginPolicy::kAllowListVariable);
    EXPECT_TRUE(OriginPolicy::FromEnvironment().Allows("http://localhost:8000"));
    EXPECT_FALSE(OriginPolicy::FromEnvironment().Allows("https://tools.example.test"));
}

}  // namespace
