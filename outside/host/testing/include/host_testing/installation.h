// The installation's files as a user points at them, for the global
// environment of a road test: the installed property database (LUMEN_XMLDB)
// and a home of the test's own, under which the package makes its folders
// (HOME; USERPROFILE, which names the profile before HOME does, is unset,
// and so are the folder and installation variables a user's shell may
// carry). A road sets what more it needs, a target configuration say.
//
//     const auto* const kInstallation = ::testing::AddGlobalTestEnvironment(
//         new HostTesting::Installation(QX_BIN_DIR, {{"WKB_CONNECTION_FILE", QX_BIN_DIR "/targets/vell2.xml"}}));
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace HostTesting {

class Installation : public ::testing::Environment {
public:
    // binDir is the installation (build/bin); more variables are set, and
    // unset, as given.
    explicit Installation(std::string binDir, std::vector<std::pair<std::string, std::string>> more = {},
                          std::vector<std::string> moreUnset = {})
        : binDir_(std::move(binDir)), more_(std::move(more)), moreUnset_(std::move(moreUnset))
    {
    }

    void SetUp() override
    {
        environment_.Set("LUMEN_XMLDB", binDir_ + "/property_db");
        environment_.Set("HOME", home_.Path().string());
        for (const char* variable : {"USERPROFILE", "QX_TRACE_DATA_DIR", "QX_TRACE_SETTINGS_DIR", "LUMEN_BIN"}) {
            environment_.Unset(variable);
        }
        for (const auto& [name, value] : more_) {
            environment_.Set(name, value);
        }
        for (const std::string& name : moreUnset_) {
            environment_.Unset(name);
        }
    }

    const QxTesting::TemporaryFolder& Home() const { return home_; }

private:
    const std::string binDir_;
    const std::vector<std::pair<std::string, std::string>> more_;
    const std::vector<std::string> moreUnset_;
    QxTesting::TemporaryFolder home_;
    QxTesting::ScopedEnvironment environment_;
};

}  // namespace HostTesting
