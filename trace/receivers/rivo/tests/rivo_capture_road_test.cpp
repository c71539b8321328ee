// The user's road through the high-speed receiver, over the real data-server
// gateway and the simulated probe inside it: RivoRcvr loaded by name as the
// session loads it, a channel for the system-trace CPU configured and
// calibrated, a capture of a generated system-trace stream recorded with the
// target, read back, saved as a trace data file and as raw samples, and the
// saved file decoded by the system-trace decoder through the receiver's data
// source for saved files, a row per message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "TdfFile.h"
#include "channel_settings.h"
#include "chip_id_lookup.h"
#include "cpu_descriptor.h"
#include "data_source.h"
#include "decode_unit_testing/systrace_capture.h"
#include "decode_unit_testing/test_systrace_manager.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/decoder_page.h"
#include "host_cpu_ids.h"
#include "qx_testing/eventually.h"
#include "receiver_fixture.h"
#include "receiver_plugin.h"
#include "uDll.h"

namespace RivoReceiverTesting {
namespace {

using namespace Qx::Kel::Trace;

// Has to match the device line of the database below, which also names the three master numbers
// that Messages uses.
constexpr const char* kStmCpu = "Vell2/SYS_STM";

// The system-trace CPU: the probe and its port, the pin multiplexer's
// program and the names of the three masters.
const char* const kStmDatabase =
    "device Vell2/SYS_STM\n"
    "lookup 1 = pylhv2\n"
    "lookup 2 = \"55760\"\n"
    "module PinMux_0\n"
    "property program.pinouts progA = pti=0,1,2,3,4\n"
    "module Masters\n"
    "property masterid.name 0x11 = DSP0\n"
    "property masterid.name 0x22 = ARM0\n"
    "property masterid.name 0x33 = DMA0\n";

// A dozen messages over three masters, on channels and without.
DecodeUnitTesting::SystraceCapture Messages()
{
    DecodeUnitTesting::SystraceCapture capture;
    const std::uint8_t masters[] = {0x11, 0x22, 0x33};
    for (std::uint32_t index = 0; index < 12; ++index) {
        // Messages 3, 7 and 11 have no channel; the other nine take index % 5, which gives 0, 1,
        // 2, 4, 0, 1, 3, 4 and 0.
        const std::uint16_t channel = index % 4 == 3 ? DecodeUnitTesting::SystraceCapture::kNoChannel
                                                     : static_cast<std::uint16_t>(index % 5);
        std::vector<std::uint32_t> words;
        // One to three words, so each master keeps its own length: 0x11 sends one, 0x22 two and
        // 0x33 three. Message 4 carries 0x050A0F14 and 0x050A0F15; the four bytes of a word
        // differ, so a wrong byte order would show.
        for (std::uint32_t word = 0; word <= index % 3; ++word) {
            words.push_back(0x01020304u * (index + 1) + word);
        }
        capture.Add(masters[index % 3], channel, words);
    }
    return capture;
}

// Two nibbles a byte, the first in the low half, as the data source reads
// 4-bit system trace; zero-padded to whole 8-byte samples.
std::string CaptureBytes(const DecodeUnitTesting::SystraceCapture& capture)
{
    const std::vector<std::uint8_t> packed = capture.Stp2().Packed();
    std::string bytes(packed.begin(), packed.end());
    // Rounds up to a multiple of 8: 17 bytes become (17 + 7) / 8 * 8 = 24, while 16 stay 16. The
    // test relies on this when it expects size / 8 samples.
    bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    // Unsigned, because a negative char would be widened to eight digits such as ffffff80 and cut
    // to "ff" by the small buffer.
    for (const unsigned char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Expected and decoded numbers both go through this function, so they compare as equal text. The
// longest result, 0x with 16 digits and the terminator, takes 19 of the 24 characters.
std::string HexNumber(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

using Row = std::map<std::string, std::string>;

// The default unit's row of a message: master, channel (0 for a message
// without one) and the words routed, each its size byte and its bytes, least
// significant first.
Row MessageRow(const DecodeUnitTesting::SystraceCapture::Message& message)
{
    std::string data;
    for (const std::uint32_t word : message.words) {
        char item[16];
        // The word 0x01020304 becomes "0404030201": the size 04, then the bytes from the lowest
        // up.
        std::snprintf(item, sizeof item, "04%02X%02X%02X%02X", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF,
                      word >> 24);
        data += item;
    }
    // A message on channel 0 and one without a channel get the same cell, so the comparison does
    // not tell them apart.
    const std::uint16_t channel = message.channel == DecodeUnitTesting::SystraceCapture::kNoChannel ? 0
                                                                                                     : message.channel;
    return {{"Master ID", HexNumber(message.master)}, {"Channel", HexNumber(channel)}, {"Data Message", data}};
}

// Every row of the decoder from the start, its cells by column name; a
// bounded number of pages.
std::vector<Row> DecodedRows(CFmtrInInit& decoder)
{
    int count = 0;
    decoder.GetNumberOfColumns(&count);
    std::vector<DecoderTesting::AddedColumn> columns;
    std::vector<std::string> names;
    for (int column = 0; column < count; ++column) {
        int inputCode = 0, bitSize = 0;
        bool text = false;
        std::string name, shortName, description;
        decoder.GetColumnInfo(column, &inputCode, &bitSize, &text, name, shortName, description);
        // A column that is neither text nor has a width is left out. Both vectors grow together,
        // so one index finds a column and its name.
        if (text || bitSize > 0) {
            columns.push_back({column, text});
            names.push_back(name);
        }
    }
    DecoderTesting::AddColumns(decoder, columns);
    // With eight rows to a page, the twelve messages already need the seek to a next page. The
    // limit of 100 pages ends the loop even if the decoder keeps returning rows.
    DecoderTesting::DecoderPage page(decoder, columns, 8);
    std::vector<Row> rows;
    unsigned returned = page.Read(eTraceSeekStart);
    for (int pages = 0; returned > 0 && pages < 100; ++pages) {
        for (unsigned row = 0; row < returned; ++row) {
            Row cells;
            for (std::size_t added = 0; added < columns.size(); ++added) {
                // An absent cell gets no key at all, which is how the test later tells message
                // rows from the rest.
                if (page.Present(row, added)) {
                    cells[names[added]] =
                        columns[added].asText ? page.Text(row, added) : HexNumber(page.Value(row, added));
                }
            }
            rows.push_back(cells);
        }
        returned = page.Read(eTraceSeekNextPage);
    }
    return rows;
}

ChannelStatus StatusOf(CChannelDriver& driver)
{
    ChannelStatus status;
    driver.GetChannelStatus(status);
    return status;
}

class RivoCaptureRoad : public ReceiverTest {
protected:
    RivoCaptureRoad()
    {
        // The base constructor has already set a database with the two Armv8a CPUs only. The
        // variable is pointed at a second file before the test loads the receiver.
        const std::string database = folder_ / "stm_database.txt";
        QxTesting::WriteFile(database, kStmDatabase);
        environment_.Set("CHIPIDLOOKUP_DATABASE", database);
        EXPECT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kStmCpu, true, true));
        transmitter_.SetClockSteps(1);
    }
};

TEST_F(RivoCaptureRoad, ACaptureRecordedWithTheTargetIsSavedAndDecodedARowPerMessage)
{
    const DecodeUnitTesting::SystraceCapture messages = Messages();
    const std::string captured = CaptureBytes(messages);
    // Replaces the empty scenario of the base fixture and is written before the receiver is
    // loaded. capture_bytes takes the length in bytes, then the hex text, which is twice as long.
    QxTesting::WriteFile(folder_ / "scenario",
                         "export_clock 100000000\n"
                         "line_signal 1 2 0\nline_signal 2 -1 0\nline_signal 3 3 0\nline_signal 4 1 0\n"
                         "target_pattern ramp0 4\n"
                         "capture_bytes " + std::to_string(captured.size()) + " " + Hex(captured) + "\n");

    // Has to outlive the receiver, because both the function that makes it and the one that
    // destroys it at the end come from this library.
    QX_KEL::uDll library;
    ASSERT_TRUE(library.FindAndLoad("RivoRcvr"));
    const auto create = library.GetFunction<CreateRcvrFunction>(kCreateRcvrExport);
    const auto destroy = library.GetFunction<DestroyRcvrFunction>(kDestroyRcvrExport);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    CReceiver* receiver = create();
    ASSERT_NE(receiver, nullptr);
    CChannelDriver* driver = receiver->AllocateChannel(kStmCpu, &transmitter_, 1, 0);
    ASSERT_NE(driver, nullptr);

    RivoRcvr::ChannelSettings settings;
    settings.numPins = 4;
    settings.drmXmtr = "pti";
    const std::string settingsPath = folder_ / "TraceCntrl-rivo.xml";
    settings.Store(settingsPath);
    const auto calibrationStart = std::chrono::steady_clock::now();
    driver->SetConfiguration(settingsPath.c_str());
    const double calibrationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - calibrationStart).count();
    // The time is only reported with the result; no limit is asserted, since it depends on the
    // machine.
    RecordProperty("calibration_seconds", std::to_string(calibrationSeconds));
    // The path starts at the test's folder because the fixture made that the user profile. The
    // settings leave pinMap empty, so the list found here matches the "pti" entry of the
    // database's program.
    const std::string properties = QxTesting::ReadFile(folder_.Path() / ".QX-trace" / "data" / "TraceCntrl-rivo.cfg");
    EXPECT_NE(properties.find("[Channel 0]"), std::string::npos) << properties;
    EXPECT_NE(properties.find("pinMap=0,1,2,3,4"), std::string::npos) << properties;
    EXPECT_EQ(StatusOf(*driver).text, "Ready to record");

    // No call starts or stops the recording directly: code 6, the target running, has to start it
    // and code 8, the target halted, has to stop it.
    receiver->OnTargetStateChange(kStmCpu, 6);
    EXPECT_EQ(StatusOf(*driver).text.rfind("Recording", 0), 0u) << StatusOf(*driver).text;
    receiver->OnTargetStateChange(kStmCpu, 8);
    // The upload can go on after the recording has stopped. The samples are counted and read only
    // once the status reports it complete.
    EXPECT_TRUE(QxTesting::Eventually(
        [&] { return StatusOf(*driver).text == "Stopped by user : upload complete"; }, std::chrono::seconds(20)))
        << StatusOf(*driver).text;

    const std::uint32_t samples = driver->GetNumSamples();
    ASSERT_EQ(samples, captured.size() / 8);
    std::vector<std::uint64_t> buffer(samples);
    std::uint32_t read = 0;
    driver->SeekReadTraceData(0, samples, buffer.data(), &read);
    ASSERT_EQ(read, samples);
    // A plain truth check, because EXPECT_EQ would print both binary strings on a mismatch.
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(buffer.data()), captured.size()) == captured);

    const std::string tdf = folder_ / "capture.tdf";
    const std::string raw = folder_ / "capture.bin";
    TdfFile::Create(tdf.c_str());
    // The second argument picks the form: 0 puts the samples into the BinTraceData section of the
    // trace data file, 2 writes the bare bytes. The last argument of LoadFile below is the same 0.
    driver->SaveFile(tdf, 0);
    driver->SaveFile(raw, 2);
    EXPECT_TRUE(QxTesting::ReadFile(raw) == captured);
    std::uint32_t sectionSize = 0;
    TdfFile::GetSectionSize(tdf.c_str(), "BinTraceData", 1, sectionSize);
    EXPECT_EQ(sectionSize, captured.size());

    auto* source = static_cast<CDataSourceBillow*>(receiver->GetFileDataSource());
    ASSERT_NE(source, nullptr);
    // From here on the samples come from the saved file and not from the channel, so the decoded
    // rows also prove the save.
    source->LoadFile(tdf, 0, 0);
    {
        QX_KEL::uDll chipIds;
        ASSERT_TRUE(chipIds.FindAndLoad("ChipIdLookup"));
        const auto createLookup = chipIds.GetFunction<CreateChipIdLookupFunction>(kCreateChipIdLookup);
        const auto destroyLookup = chipIds.GetFunction<DestroyChipIdLookupFunction>(kDestroyChipIdLookup);
        CChipIdLookup* lookup = createLookup();
        ASSERT_NE(lookup, nullptr);
        DecodeUnitTesting::TestSystraceManager manager(kStmCpu);
        // Version 2 has to agree with the Stp2 packing in CaptureBytes.
        manager.SetNumber("STM_STP_Version", 2);
        manager.SetNumber("STM_Buffer_Wrapped", 0);
        manager.SetNumber("Needs_Preprocess", 0);
        {
            // The host gets the source, the lookup and the manager by address. Its own block ends
            // it before any of them goes.
            DecoderTesting::DecoderHost host("SysStreamDecoder");
            DecoderTesting::DecoderSetup setup;
            setup.cpu = CpuDescriptor{kStmCpu, HostCpuId::kCortexA15, 0, 0, 0, 0, 0, 3};
            setup.dataSource = source;
            setup.lookup = lookup;
            setup.configManager = &manager;
            const std::vector<Row> rows = DecodedRows(host.Open(setup));
            std::vector<Row> messageRows;
            // Rows without a master are not messages; dropping them makes the row index equal to
            // the message index.
            std::copy_if(rows.begin(), rows.end(), std::back_inserter(messageRows),
                         [](const Row& row) { return row.count("Master ID") != 0; });
            ASSERT_EQ(messageRows.size(), messages.Messages().size());
            for (std::size_t index = 0; index < messageRows.size(); ++index) {
                EXPECT_EQ(messageRows[index], MessageRow(messages.Messages()[index])) << "message " << index;
            }
        }
        // Must come before the end of this block, where the library object that supplied the
        // function goes out of scope.
        destroyLookup(lookup, 0);
    }

    // Comes after the decoder, which read through the receiver's data source. Only then can the
    // gateway be expected to be gone.
    destroy(receiver);
    EXPECT_EQ(GatewayLeft(), "");
}

}  // namespace
}  // namespace RivoReceiverTesting
