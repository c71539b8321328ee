// The decoder object over the Arm test library (arm_test_library.h) in
// fixed-column mode: a scripted data source and sample manager and a map
// configuration manager, which share one call journal.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arm_test_library.h"
#include "decoder_main.h"
#include "decoder_testing/call_journal.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/sample_manager_script.h"
#include "decoder_testing/scripted_data_source.h"
#include "lumenToolsError.h"

namespace ArmDecoderTesting {

// The decoder over the Arm test library, a scripted data source and sample
// manager of fixed columns, and a map configuration manager.
class ArmDecoderSetup : public ::testing::Test {
protected:
    ArmDecoderSetup()
    {
        DecoderTesting::ResetTestDecoderScript();
        Script().journal = &journal_;
        Script().decoderType = 2;
        ArmDecoderTesting::TestCpuTable() = Qx::Kel::Trace::ArmCpuTable::Cortex;
        cpu_.name = "DSP_LP";
        cpu_.kind = 5;
    }
    ~ArmDecoderSetup() override
    {
        decoder_.reset();
        DecoderTesting::ResetTestDecoderScript();
        ArmDecoderTesting::TestCpuTable() = Qx::Kel::Trace::ArmCpuTable::Cortex;
    }

    static DecoderTesting::SampleManagerScript& Script() { return DecoderTesting::TestDecoderScript(); }

    void Configure(std::uint32_t cpuId)
    {
        cpu_.cpuId = cpuId;
        configManager_.SetCpu(cpu_.cpuId, cpu_.kind, cpu_.name);
        decoder_->Init(&cpu_, &dataSource_, ProgramData(), false);
        decoder_->InitDeviceConfigManager(&configManager_);
    }

    Qx::Kel::Trace::CProgramDataSource* ProgramData() { return reinterpret_cast<Qx::Kel::Trace::CProgramDataSource*>(&programData_); }

    std::vector<std::string> ColumnNames()
    {
        int count = 0;
        decoder_->GetNumberOfColumns(&count);
        std::vector<std::string> names;
        for (int column = 0; column < count; ++column) {
            int input = 0;
            int bits = 0;
            bool text = false;
            std::string name, shortName, description;
            decoder_->GetColumnInfo(column, &input, &bits, &text, name, shortName, description);
            names.push_back(name + "/" + std::to_string(bits));
        }
        return names;
    }

    // The error text the call raised, "" when it raised nothing.
    template <typename Call>
    static std::string Raised(Call&& call)
    {
        try {
            call();
        } catch (Qx::Kel::Lumen::lumenToolsError& error) {
            return error.GetErrorText();
        }
        return "";
    }

    DecoderTesting::CallJournal journal_;
    DecoderTesting::ScriptedDataSource dataSource_;
    DecoderTesting::MapConfigManager configManager_;
    Qx::Kel::Trace::CpuDescriptor cpu_;
    int programData_ = 0;
    std::unique_ptr<Qx::Kel::Trace::Main> decoder_ = std::make_unique<Qx::Kel::Trace::Main>();
};

}  // namespace ArmDecoderTesting
