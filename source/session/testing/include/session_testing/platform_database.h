// The platform database of the session tests
// (source/session/tests/data/evx_trace_platform.xml), or another file, in a
// temporary LUMEN_XMLDB. The database library reads it once per process, on the first
// device a session builds, so a test program sets it up as a global test
// environment:
//
//     const auto* const kDatabase =
//         ::testing::AddGlobalTestEnvironment(new SessionTesting::PlatformDatabase());
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace SessionTesting {

// The fixture's device ids. Ids it does not list stay unknown.
constexpr uint32_t kTestSocIdA = 0x7E570001;  // platform "testsoc"
constexpr uint32_t kTestSocIdB = 0x7E570002;  // platform "testsoc"
constexpr uint32_t kUnsupportedId = 0x7E570003;
constexpr uint32_t kMissingLibraryId = 0x7E570004;    // "missing": no such library
constexpr uint32_t kNoGetDeviceId = 0x7E570005;       // "nogetdevice"
constexpr uint32_t kNullDeviceId = 0x7E570006;        // "nulldevice"
constexpr uint32_t kPathPlatformId = 0x7E570007;      // "../testsoc"

class PlatformDatabase : public ::testing::Environment {
public:
    explicit PlatformDatabase(std::filesystem::path source = QX_SESSION_TEST_DATA "/evx_trace_platform.xml")
        : source_(std::move(source))
    {
    }

    void SetUp() override
    {
        std::filesystem::copy_file(source_, File(),
                                   std::filesystem::copy_options::overwrite_existing);
        environment_.Set("LUMEN_XMLDB", folder_.Path().string());
    }

    std::string File() const { return folder_ / "evx_trace_platform.xml"; }

private:
    std::filesystem::path source_;
    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
};

}  // namespace SessionTesting
