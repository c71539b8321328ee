// The fixture of the tests of a system-trace module: the module set up over
// a parts database of data/ (Parts::kDatabase, whose base address template
// gives Parts::kBase), with the job manager of a host target whose memory is
// a simulated processor of EmuTgtLink, the job trees built of the database's
// parts, and the words written since the last reset.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "LumenTesting.h"
#include "ReferenceCounting.h"
#include "host_testing/test_target.h"
#include "property_parts.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "setup_services.h"

namespace ModuleTesting {

using PropertyParts::Part;
using Write = std::pair<std::uint64_t, std::uint32_t>;
using Writes = std::vector<Write>;

inline constexpr const char* kProcessor = "SystraceModuleTest/stm";
inline constexpr const char* kCpu = "Vell2/stm";
inline constexpr std::uint32_t kCpuId = 7;
inline constexpr std::uint32_t kBlockSize = 0x1000;

// The OCP watch-point's parts.
struct OcpParts {
    static constexpr const char* kDatabase = "ocp_parts.xml";
    static constexpr std::uint32_t kBase = 0x44000000;
};

template <typename Module, typename Parts>
class ModuleTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kBase = Parts::kBase;

    // The libraries publish the profile's folders on their first call and
    // write there (the register log, saved configurations): the profile is
    // the test's own from the start.
    ModuleTest()
    {
        environment_.Set("USERPROFILE", profile_.Path().string());
        environment_.Set("HOME", profile_.Path().string());
    }

    void SetUp() override
    {
        environment_.Set("LUMEN_XMLDB", EVX_SYSTRACE_TEST_DATA);
        database_ = CreatePropertyDBByName(Parts::kDatabase, 0);
        ASSERT_GE(database_, 0);
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kProcessor, false, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor));
        target_.UseAdapter(EmuTgtLinkTesting::Adapter(kProcessor));
        LumenTest_Reset();
        LumenTest_AddCpu(kCpu, kCpuId);
        module_.reset(new Module());
        module_->InitFromPropertyDatabase(database_);
        module_->AttachAdapter(&target_);
    }

    void TearDown() override { TargetOperations::ServerSetupState().systemProfilingTarget = nullptr; }

    // The job tree: a root with these parts below it.
    ReferenceCounting::Held<TargetOperations::IProperty> Tree(std::vector<Part> parts)
    {
        return PropertyParts::Build(database_, Part("root", std::move(parts)));
    }

    // The words written since the last reset, those of the register block
    // at their offsets from the base.
    static Writes Written()
    {
        Writes writes = EmuTgtLinkTesting::WrittenWords(kProcessor);
        for (Write& write : writes) {
            write.first -= write.first >= kBase && write.first < kBase + kBlockSize ? kBase : 0;
        }
        return writes;
    }

    static void ForgetWrites() { ASSERT_TRUE(EmuTgtLinkTesting::Reset(kProcessor)); }

    static void FailWritesTo(std::uint32_t offset)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kProcessor, kEmuTgtLinkFaultAddress, kBase + offset, nullptr, 5));
    }

    static std::uint32_t Word(std::uint32_t offset, std::uint16_t page)
    {
        std::uint32_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::Peek(kProcessor, page, kBase + offset, &value));
        return value;
    }

    // How often the job manager was told of the CPU's jobs.
    static std::size_t Notifications()
    {
        const std::vector<std::string> calls = LumenTesting::CallLog();
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("NotifyCpuJobs(", 0) == 0;
        }));
    }

    QxTesting::TemporaryFolder profile_;
    QxTesting::ScopedEnvironment environment_;
    int database_ = -1;
    HostTesting::TestTarget target_{std::string(kCpu)};
    ReferenceCounting::Held<Module> module_;
};

}  // namespace ModuleTesting
