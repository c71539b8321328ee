// One recording from start to decoded rows, everything bound by name as the
// host binds it: SerlineRcvr with ChipIdLookup, EmuTgtLink and ProbeCaps4
// over the test's own files, ITM packets written into the pseudo-terminal
// that stands for the probe's serial port, the trace saved into a trace data
// file and paged through SerlineDataSource, and the packets split out and
// decoded by the two ITM unit libraries, and by itm_rows.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "TdfFile.h"
#include "data_source.h"
#include "decode_unit_testing/itm_stream.h"
#include "decode_unit_testing/itm_units.h"
#include "decoder_testing/map_config_manager.h"
#include "qx_testing/eventually.h"
#include "qx_testing/process_threads.h"
#include "receiver_testing/pty_pair.h"
#include "receiver_testing/receiver_library.h"
#include "receiver_testing/record_stream.h"
#include "serline_receiver_fixture.h"
#include "uEnvironment.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace SerlineTesting;
using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<std::string>;

constexpr int kPort = 23;
constexpr std::uint32_t kComparator0 = 0x20001000;

// The driver's attribute as the configuration manager of the host gives it
// to the decoders: a serial-wire flag keeps its kind 1, a number is kind 2, a
// text kind 6.
TracePropertyValue PropertyOf(CChannelDriver& driver, const std::string& name)
{
    TraceAttribute attribute{nullptr, -1, nullptr};
    driver.GetAttribute(name.c_str(), attribute);
    const std::string value = attribute.value != nullptr ? attribute.value : "";
    switch (attribute.type) {
        case 1: return {1, value, static_cast<std::uint32_t>(std::stoul(value))};
        case 2: return {TracePropertyValue::kNumber, value, static_cast<std::uint32_t>(std::stoul(value))};
        default: return {TracePropertyValue::kText, value, 0};
    }
}

// The program's standard output.
std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    std::array<char, 4096> chunk{};
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
        text.append(chunk.data(), got);
    }
    ::pclose(pipe);
    return text;
}

class SerlineEndToEnd : public SerlineReceiver {};

TEST_F(SerlineEndToEnd, ItmPacketsWrittenIntoThePortComeOutAsItmRows)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, 0, SerlineRcvr::kDwtComp0Address, kComparator0));
    ReceiverTesting::ListedPtyPair pty(kPort);
    const std::string options = OptionsFile(With(kManual, "COMPORT", std::to_string(kPort)));

    ReceiverTesting::ReceiverLibrary rcvr("SerlineRcvr");
    ASSERT_NE(rcvr.create, nullptr);
    CReceiver* receiver = rcvr.create();
    ASSERT_NE(receiver, nullptr);
    // The library's first call has set the trace folders to the profile's.
    const std::string settings = QX_KEL::uEnvironment::GetVariable("QX_TRACE_SETTINGS_DIR");
    const std::string logging = QX_KEL::uEnvironment::GetVariable("QX_TRACE_LOGGING_DIR");
    QxTesting::WriteFile(settings + "/TraceCntrl-itm.ini", "ITMChannelType_0=1\nITMChannelType_5=0\n");
    CChannelDriver* driver = receiver->AllocateChannel(kCpu, &transmitter_, kChannel, 0);
    ASSERT_NE(driver, nullptr);
    driver->SetConfiguration(options.c_str());
    const std::size_t threadsBefore = QxTesting::ThreadsOfThisProcess();
    receiver->OnTargetStateChange(kCpu, 6);
    ChannelStatus status;
    driver->GetChannelStatus(status);
    ASSERT_EQ(status.code, ChannelStatus::kRecording);

    DecodeUnitTesting::ItmStreamWriter itm;
    itm.Sync()
        .Software(0, 'H' | 'e' << 8 | 'l' << 16 | 'l' << 24, 4)
        .Overflow()
        .Software(0, 'o' | '\n' << 8, 2)
        .LocalTimestamp(1000)
        .Software(5, 0x12345678, 4)
        .Sync()
        .Hardware(0, 0x01, 1)
        .LocalTimestamp(2)
        .Hardware(9, 0x1234, 2);
    const Bytes& sent = itm.Bytes();
    pty.Send(std::string(sent.begin(), sent.end()));
    // The driver's raw trace file, named by the CPU without its device prefix.
    const std::string rawFile = logging + "/data/swotrace_SwoCore_0.bin";
    ASSERT_TRUE(QxTesting::Eventually([&] { return QxTesting::ReadFile(rawFile).size() == sent.size(); },
                                      std::chrono::seconds(30)));
    receiver->OnTargetStateChange(kCpu, 7);
    driver->GetChannelStatus(status);
    EXPECT_EQ(status.code, ChannelStatus::kStoppedByUser);

    Bytes padded = sent;
    padded.resize((sent.size() + 7) / 8 * 8, 0);
    const std::string tdf = folder_ / "recording.tdf";
    TdfFile::Create(tdf.c_str());
    QX_KEL::uDll sourceLibrary;
    ASSERT_TRUE(sourceLibrary.FindAndLoad("SerlineDataSource"));
    const auto createSource = sourceLibrary.GetFunction<CreateDataSourceFunction>(kCreateDataSource);
    ASSERT_NE(createSource, nullptr);
    CDataSourceBillow* source = createSource("");
    ASSERT_NE(source, nullptr);
    source->SetChannelDriver(driver);
    source->SaveFile(tdf, 0);
    Bytes section(padded.size() + 8, 0xAA);
    std::uint32_t sectionBytes = 0;
    TdfFile::ReadSectionData(tdf.c_str(), "BinTraceData", 1, section.data(), static_cast<std::uint32_t>(section.size()),
                             sectionBytes);
    section.resize(sectionBytes);
    EXPECT_EQ(section, padded);

    source->Init(8, 0);
    Bytes page(64 * 1024);
    std::uint32_t written = 0;
    source->SeekReadTraceData(DataSeekStart, 0, page.data(), static_cast<std::uint32_t>(page.size()), &written, 0, 0);
    const ReceiverTesting::RecordStream stream = ReceiverTesting::ReadRecordStream(page.data(), written);
    EXPECT_EQ(stream.end, ReceiverTesting::RecordStreamEnd::kEnd) << stream.error;
    ASSERT_EQ(stream.data.size(), 1u);
    EXPECT_EQ(stream.data[0].bytes, padded);

    const DecodeUnitTesting::ItmSplit split = DecodeUnitTesting::SplitItmStream(stream.data[0].bytes);
    EXPECT_EQ(split.packets, itm.SourcePackets());
    EXPECT_EQ(split.cut, 0u);
    DecoderTesting::MapConfigManager manager;
    for (int channel = 0; channel < SerlineRcvr::kItmChannelCount; ++channel) {
        const std::string key = "ITMChannelType_" + std::to_string(channel);
        manager.SetTraceProperty(key, PropertyOf(*driver, key));
    }
    for (const char* key : {"WP0 Comp", "ITM Exception Map Name"}) {
        manager.SetTraceProperty(key, PropertyOf(*driver, key));
    }
    DecodeUnitTesting::ItmUnits units(&manager);
    const Rows stimulusRows = {
        "0:ITM|1:0x0|2:Hello\n|4:SW|5:Character|6:Message",
        "0:ITM|1:0x5|3:0x12345678|4:SW|5:Binary|6:Value|7:0x4",
    };
    const std::string overflowRow =
        "0:ITM|2:Receive an event as DWT_CPICNT overflow Occured|4:DWT|5:CPI Counter Overflowed|6:Event";
    EXPECT_EQ(units.Rows(split.packets),
              (Rows{stimulusRows[0], stimulusRows[1], overflowRow,
                    "0:ITM|2:Value|3:0x20001234|4:DWT|5:Data_WP Address Offset:Comp0|6:Address"}));

    // With the units' defaults the address offset has no comparator to add.
    EXPECT_EQ(Output(std::string(ITM_ROWS_TOOL) + " " + tdf),
              stimulusRows[0] + "\n" + stimulusRows[1] + "\n" + overflowRow + "\n" +
                  "0:ITM|2:Offset value|3:0x1234|4:DWT|5:Data_WP Address Offset:Comp0|6:Address\n");

    receiver->ReleaseChannel(driver);
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 1);
    rcvr.destroy(receiver);
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kCpu), 1) << "every adapter once";
    EXPECT_EQ(QxTesting::ThreadsOfThisProcess(), threadsBefore) << "no collector thread";
}

}  // namespace
