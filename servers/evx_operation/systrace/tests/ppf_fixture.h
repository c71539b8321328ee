// The fixture of the performance-probe statistics tests: their environment
// (ppf_environment.h) over the probe tests' simulated processor, whose access
// log they read, with a settings folder of the test's own, the published use
// cases read back by a fresh manager, and job trees of "EVX_PropertyPPF.xml"
// edited by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "EvxPropertyKit.h"
#include "EvxPropertyKitTesting.h"
#include "performance_probe_fixture.h"
#include "ppf_environment.h"
#include "ppf_operation.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "setup_services.h"
#include "sub_operation_factory.h"
#include "systrace_device_config_manager.h"
#include "usecase_records.h"

namespace PpfTesting {

using PerformanceProbeTesting::kProcessor;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::PPFOperation;
using TargetOperations::ServerSetupState;


// A job tree of the statistics database, edited by property name.
class JobTree {
public:
    explicit JobTree(std::int32_t database) : database_(database), root_(GetRootProperty(database))
    {
        if (root_ != nullptr) {
            root_->AddRef();
        }
    }
    ~JobTree() { TargetOperations::ReleaseTree(root_); }
    JobTree(const JobTree&) = delete;
    JobTree& operator=(const JobTree&) = delete;

    IProperty* Root() const { return root_; }

    // The first property of the name below the node (the root when null).
    IProperty* Find(const char* name, IProperty* below = nullptr) const
    {
        IProperty* found = EvxTrace::FindProperty(below != nullptr ? below : root_, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A string's value chosen and what it shows rebuilt.
    JobTree& Choose(const char* name, const char* value, IProperty* below = nullptr)
    {
        IProperty* property = Find(name, below);
        const Held<TargetOperations::IStringProperty> text{CastIString(property)};
        EXPECT_TRUE(text != nullptr && text->SetValue(value)) << name << " = " << value;
        UpdateSubProperties(database_, property);
        return *this;
    }
    JobTree& SetInteger(const char* name, std::uint64_t value, IProperty* below = nullptr)
    {
        EXPECT_TRUE(EvxTrace::SetIntegerValue(Find(name, below), value)) << name;
        return *this;
    }
    JobTree& SetBoolean(const char* name, bool value)
    {
        EXPECT_TRUE(EvxTrace::SetBooleanValue(Find(name), value)) << name;
        return *this;
    }
    JobTree& SetLocation(const char* name, std::uint32_t value)
    {
        const Held<TargetOperations::ILocationProperty> location{CastILocation(Find(name))};
        EXPECT_TRUE(location != nullptr && location->SetValue(value, 0)) << name;
        return *this;
    }

private:
    std::int32_t database_;
    IProperty* root_;
};

class PpfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        statistics_.emplace(kProcessor, settings_.Path().string());
        ASSERT_NE(TargetOperations::GetChipIdLookup(), nullptr);
        target_ = &statistics_->Target();
        server_ = statistics_->Server();
        database_ = statistics_->Database();
        ASSERT_GE(database_, 0);
    }

    void TearDown() override { statistics_.reset(); }

    void UseDevice(const std::string& device)
    {
        statistics_->UseDevice(device);
        target_ = &statistics_->Target();
    }

    // A statistics sub-operation of the server over the database, its tree
    // the database's root.
    Held<PPFOperation> Make()
    {
        Held<PPFOperation> made(new PPFOperation(server_));
        made->InitFromPropertyDatabase(database_);
        return made;
    }

    // The database's root, edited as given, becomes the operation's tree.
    void SetTree(PPFOperation& operation, const std::function<void(JobTree&)>& edit) const
    {
        JobTree tree(database_);
        edit(tree);
        operation.SetRootProperty(tree.Root());
    }

    // The access log emptied.
    void ForgetWrites() { ASSERT_TRUE(statistics_->ForgetWrites()); }

    // The published statistics, read by a fresh manager from the settings
    // file: a copy of each info.
    static std::vector<UsecaseInfo> Published()
    {
        std::vector<UsecaseInfo> infos;
        Qx::Kel::Trace::CDeviceConfigManager* manager =
            TargetOperations::CreateSystraceConfigManager(nullptr, TargetOperations::GetChipIdLookup());
        auto* systrace = dynamic_cast<Qx::Kel::Trace::SystraceDeviceConfigManager*>(manager);
        EXPECT_NE(systrace, nullptr);
        if (systrace != nullptr) {
            UsecaseRecord* record = systrace->GetStatisticsUsecases();
            for (std::uint32_t i = 0; i < record->GetCount(); ++i) {
                infos.push_back(*record->Get(i));
            }
        }
        TargetOperations::DestroySystraceConfigManager(nullptr, manager);
        return infos;
    }

    QxTesting::ScopedEnvironment environment_;
    QxTesting::TemporaryFolder settings_;
    std::optional<StatisticsEnvironment> statistics_;
    HostTesting::TestTarget* target_ = nullptr;
    TargetOperations::OperationServer* server_ = nullptr;
    std::int32_t database_ = -1;
};

}  // namespace PpfTesting
