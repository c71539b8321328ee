// The decoder object in-process, over recording fakes that share one
// journal: a scripted data source, a map configuration manager, a file
// companion and the test decoder library's scripted sample manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "decoder_errors.h"
#include "decoder_main.h"
#include "decoder_testing/call_journal.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_file_companion.h"
#include "decoder_testing/sample_manager_script.h"
#include "decoder_testing/scripted_data_source.h"
#include "host_cpu_ids.h"
#include "lumenToolsError.h"

namespace DecoderTests {

class DecoderFixture : public ::testing::Test {
protected:
    DecoderFixture()
    {
        DecoderTesting::ResetTestDecoderScript();
        Script().journal = &journal_;
        dataSource_.ShareJournal(journal_);
        configManager_.ShareJournal(journal_);
        companion_.ShareJournal(journal_);
        cpu_.name = "SYS_STM";
        cpu_.cpuId = Qx::Kel::Trace::HostCpuId::kCortexA15;
        cpu_.kind = 7;
        configManager_.SetCpu(cpu_.cpuId, cpu_.kind, cpu_.name);
    }
    ~DecoderFixture() override
    {
        decoder_.reset();
        DecoderTesting::ResetTestDecoderScript();
    }

    static DecoderTesting::SampleManagerScript& Script() { return DecoderTesting::TestDecoderScript(); }
    Qx::Kel::Trace::Main& Decoder() { return *decoder_; }

    void Initialize(bool savedFileMode = false) { decoder_->Init(&cpu_, &dataSource_, nullptr, savedFileMode); }
    // Init and configuration (live) with a sample manager of the type.
    void Configure(int decoderType)
    {
        Script().decoderType = decoderType;
        Initialize();
        decoder_->InitDeviceConfigManager(&configManager_);
    }

    const std::vector<std::string>& Journal() const { return journal_.Lines(); }

    DecoderTesting::CallJournal journal_;
    DecoderTesting::ScriptedDataSource dataSource_;
    DecoderTesting::MapConfigManager configManager_;
    DecoderTesting::RecordingFileCompanion companion_;
    Qx::Kel::Trace::CpuDescriptor cpu_;
    std::unique_ptr<Qx::Kel::Trace::Main> decoder_ = std::make_unique<Qx::Kel::Trace::Main>();
};

// The decoder error text of the code, for matching a raised error.
inline std::string ErrorText(int code)
{
    return Qx::Kel::Trace::DecoderErrorText(code);
}

// The error text of what the call raised; "" when it raised nothing.
template <typename Call>
std::string RaisedText(Call&& call)
{
    try {
        call();
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsErrorIF::Error);
        return error.GetErrorText();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

}  // namespace DecoderTests
