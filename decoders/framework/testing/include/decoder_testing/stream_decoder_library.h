// TestStreamDecoder, or another decoder library of the build, set up as a
// host sets up a decoder library: bound by name, a ChipIdLookup made over a
// device database, a map configuration manager and a scripted data source.
// TestStreamDecoder's sample manager routes a stream of
// messages of masters 0x10, 0x11, 0x20 and 0x30 in turn. The database
// (decoders/framework/tests/data/stream_device.txt) names the test decode
// unit for 0x10 and 0x11 and the test pre-process unit for 0x30; 0x20 goes
// to the default unit.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "chip_id_lookup.h"
#include "cpu_descriptor.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/sample_manager_script.h"
#include "decoder_testing/scripted_data_source.h"
#include "fmtr_in.h"
#include "host_cpu_ids.h"
#include "qx_testing/scoped_environment.h"
#include "decoder_testing/test_unit_library.h"
#include "uDll.h"

namespace DecoderTesting {

class StreamDecoderLibrary {
public:
    // The test decode unit's row for a message: its column (after the
    // default unit's fifteen) with this 32-bit value.
    static constexpr std::uint8_t kUnitColumn = 15;
    // The default unit's columns of a message: its master and its payload.
    static constexpr std::uint8_t kMasterColumn = 0;
    static constexpr std::uint8_t kDataMessageColumn = 4;
    // The default unit's column of the trace status.
    static constexpr std::uint8_t kTraceStatusColumn = 14;
    static constexpr std::uint32_t kUnitValue = 0xDEADBEEF;

    // Throws std::runtime_error when a library or an export is missing.
    StreamDecoderLibrary(const std::string& deviceDatabase, std::uint32_t messages)
    {
        Load("TestStreamDecoder", deviceDatabase);
        script_ = Bind<SampleManagerScript* (*)()>(decoderLibrary_, "TestStreamDecoder_Script")();
        *script_ = SampleManagerScript();
        script_->messageCount = messages;
        script_->masters = {0x10, 0x11, 0x20, 0x30};
        unitLibrary_.Control().columns = {{"DSP Value"}};
        unitLibrary_.Control().output = {kUnitColumn, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE};
        dataSource_.SetNumSamples(messages);
        configManager_.SetCpu(cpu_.cpuId, cpu_.kind, cpu_.name);
    }

    // A decoder library of the build with its own sample manager: the test
    // scripts the data source and the configuration manager.
    StreamDecoderLibrary(const std::string& library, const std::string& deviceDatabase)
    {
        Load(library, deviceDatabase);
        configManager_.SetCpu(cpu_.cpuId, cpu_.kind, cpu_.name);
    }

    ~StreamDecoderLibrary()
    {
        destroy_(decoder_);
        destroyLookup_(lookup_, 0);
        if (script_ != nullptr) {
            *script_ = SampleManagerScript();
        }
    }

    StreamDecoderLibrary(const StreamDecoderLibrary&) = delete;
    StreamDecoderLibrary& operator=(const StreamDecoderLibrary&) = delete;

    // The CPU the decoder is set up for (before Decoder()).
    void SetCpuId(std::uint32_t cpuId)
    {
        cpu_.cpuId = cpuId;
        configManager_.SetCpu(cpu_.cpuId, cpu_.kind, cpu_.name);
    }

    // CreateFmtrIn and the set-up calls in the order the hosts make them.
    Qx::Kel::Trace::CFmtrInInit& Decoder()
    {
        if (decoder_ == nullptr) {
            decoder_ = create_();
            const unsigned startMarkerOff = 0x1009;
            decoder_->Init(&cpu_, &dataSource_, nullptr, false);
            decoder_->InitConfiguration(&startMarkerOff);
            decoder_->SetChipIdLookup(lookup_);
            decoder_->InitDeviceConfigManager(&configManager_);
        }
        return *decoder_;
    }
    void DestroyDecoder()
    {
        destroy_(decoder_);
        decoder_ = nullptr;
    }
    Qx::Kel::Trace::DestroyFmtrInFunction Destroy() const { return destroy_; }

    CallJournal journal_;
    TestUnitLibrary unitLibrary_{"TestDecodeUnit", journal_};
    TestUnitLibrary preprocessLibrary_{"TestPreprocessUnit", journal_};
    MapConfigManager configManager_;
    ScriptedDataSource dataSource_;

private:
    void Load(const std::string& library, const std::string& deviceDatabase)
    {
        environment_.Set("CHIPIDLOOKUP_DATABASE", deviceDatabase);
        if (!decoderLibrary_.FindAndLoad(library.c_str()) || !chipIdLibrary_.FindAndLoad("ChipIdLookup")) {
            throw std::runtime_error(library + " or ChipIdLookup missing");
        }
        create_ = Bind<Qx::Kel::Trace::CreateFmtrInFunction>(decoderLibrary_, Qx::Kel::Trace::kCreateFmtrIn);
        destroy_ = Bind<Qx::Kel::Trace::DestroyFmtrInFunction>(decoderLibrary_, Qx::Kel::Trace::kDestroyFmtrIn);
        destroyLookup_ = Bind<Qx::Kel::Trace::DestroyChipIdLookupFunction>(chipIdLibrary_,
                                                                           Qx::Kel::Trace::kDestroyChipIdLookup);
        lookup_ = Bind<Qx::Kel::Trace::CreateChipIdLookupFunction>(chipIdLibrary_,
                                                                   Qx::Kel::Trace::kCreateChipIdLookup)();
        if (lookup_ == nullptr) {
            throw std::runtime_error("no chip-identification object over " + deviceDatabase);
        }
    }

    template <typename Function>
    static Function Bind(QX_KEL::uDll& library, const char* name)
    {
        auto* function = library.GetFunction<Function>(name);
        if (function == nullptr) {
            throw std::runtime_error(std::string(name) + " missing");
        }
        return function;
    }

    QxTesting::ScopedEnvironment environment_;
    QX_KEL::uDll decoderLibrary_;
    QX_KEL::uDll chipIdLibrary_;
    Qx::Kel::Trace::CreateFmtrInFunction create_ = nullptr;
    Qx::Kel::Trace::DestroyFmtrInFunction destroy_ = nullptr;
    SampleManagerScript* script_ = nullptr;
    Qx::Kel::Trace::DestroyChipIdLookupFunction destroyLookup_ = nullptr;
    Qx::Kel::Trace::CChipIdLookup* lookup_ = nullptr;
    Qx::Kel::Trace::CpuDescriptor cpu_{"SYS_STM", Qx::Kel::Trace::HostCpuId::kCortexA15, 0, 0, 0, 0, 0, 3};
    Qx::Kel::Trace::CFmtrInInit* decoder_ = nullptr;
};

}  // namespace DecoderTesting
