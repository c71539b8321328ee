// A capture from start to saved file with every library bound by name, as a
// route binds them: the receiver OnchipRcvr, the device identifier
// ChipIdLookup over a database this test writes, the target adapter
// EmuTgtLink whose buffer models capture the trace, and the dispatcher
// transmitter of Pinout_xmtr with a recording export on the channel. The
// saved files are read back by the tools that read captures: decoder_rows
// over the Arm decoder, and the pipe factory's file channel driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "arm_trace_testing/program_image.h"
#include "arm_trace_testing/trace_encoders.h"
#include "device_numbers.h"
#include "host_cpu_ids.h"
#include "ip_testing/tbr_model.h"
#include "ip_testing/xetb_model.h"
#include "lumenToolsError.h"
#include "onchip_registers.h"
#include "pipe_factory.h"
#include "qx_testing/run_program.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session_testing/trace_header_writer.h"
#include "transmitter_testing/recording_export.h"
#include "uDll.h"
#include "xmtr_base.h"

namespace OnchipTesting {
namespace {

using namespace Qx::Kel::Trace;

constexpr const char* kArmCpu = "Board/EtbCore_0";
constexpr const char* kDspCpu = "Board/EtbCore_1";
constexpr int kChannel = 2;
// The target states passed to OnTargetStateChange: the first has to start the recording and the
// second has to end it.
constexpr int kRunning = 6;
constexpr int kHalted = 7;
constexpr uint32_t kBufferWords = 256;
// The ETMv4 ignore packet.
constexpr uint8_t kIgnore = 0x70;

// The device database: each CPU's buffer module, memory-mapped at kEtbBase
// on the CPU itself.
std::string Database()
{
    std::ostringstream text;
    // Writes one device with its module and one line for each register, whose address is kEtbBase
    // plus the offset in the register table. The hexadecimal mode of a stream persists, so it is
    // set back to decimal after each address.
    const auto device = [&](const char* cpu, const char* type, const EtbRegister* first, const EtbRegister* last) {
        text << "device " << cpu << "\nmodule Buffer\ntype " << type << "\nconnection " << cpu << "\n";
        for (const EtbRegister* reg = first; reg != last; ++reg) {
            text << "register " << reg->name << " memory 0x" << std::hex << kEtbBase + reg->offset << std::dec << "\n";
        }
    };
    // The type text and the register table have to fit together, since the type decides which
    // module class reads the registers.
    device(kArmCpu, "cs_etb", std::begin(kEtbRegisters), std::end(kEtbRegisters));
    device(kDspCpu, "cs_tbr", std::begin(kTbrRegisters), std::end(kTbrRegisters));
    return text.str();
}

// A library bound by base name with its pair of factory exports.
template <typename Create, typename Destroy>
struct Bound {
    // A library that is not found, or an export it lacks, leaves the pointers null. The
    // constructor reports nothing itself, so users check create first and print the library's
    // error text.
    Bound(const char* name, const char* createName, const char* destroyName)
    {
        if (library.FindAndLoad(name)) {
            create = library.GetFunction<Create>(createName);
            destroy = library.GetFunction<Destroy>(destroyName);
        }
    }
    // The two function pointers lead into this library, so what was made through create has to be
    // destroyed while this object still exists.
    QX_KEL::uDll library;
    Create create = nullptr;
    Destroy destroy = nullptr;
};

// An ETMv4 capture over the program image: the A32 loop with an IRQ, the
// Thumb block and the A64 loop. Ignore packets before the synchronisation
// keep every 64-bit sample non-zero (a read back stops at a zero sample);
// those after it end the capture on a multiple of 8 bytes with a byte other
// than 0x01, which the buffer's end-marker repair leaves alone.
std::vector<uint8_t> Etmv4Stream()
{
    using ArmTraceTesting::ProgramImage;
    ArmTraceTesting::Etmv4Encoder trace;
    trace.Async().TraceInfo(false).TraceOn();
    trace.AddressWithContext32(ProgramImage::kA32Loop, false).Timestamp(100);
    // Three taken branches and one not taken: the loop goes round and then falls through. The IRQ
    // arrives next, and its address packet names the instruction after the loop as the place to
    // return to.
    trace.Atom(true).Atom(true).Atom(true).Atom(false);
    trace.Exception(0x0E).LongAddress32(ProgramImage::kA32AfterLoop, false);
    trace.LongAddress32(ProgramImage::kIrqVector, false).Atom(true).Atom(false);
    trace.AddressWithContext32(ProgramImage::kThumbBlock, true).Atom(true).Atom(false);
    trace.AddressWithContext64(ProgramImage::kA64Loop).Atom(true).Atom(false);
    // The synchronisation is eleven 0x00 bytes and then 0x80. At offset 0 it would make the first
    // sample zero. Moved by one byte, the first sample holds 0x70 and the second holds the 0x80.
    std::vector<uint8_t> stream(1, kIgnore);
    stream.insert(stream.end(), trace.Bytes().begin(), trace.Bytes().end());
    // The body runs before the test, so at least one ignore packet is added even to an aligned
    // stream: 40 bytes grow to 48, and so do 41.
    do {
        stream.push_back(kIgnore);
    } while (stream.size() % 8 != 0);
    return stream;
}

// Packs the bytes into samples with the first byte lowest: byte 9 lands in sample 1, shifted by 8
// bits. The size has to be a multiple of 8, because the division drops a remainder and its bytes
// would be written past the end.
std::vector<uint64_t> SamplesOf(const std::vector<uint8_t>& bytes)
{
    std::vector<uint64_t> samples(bytes.size() / 8);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // The byte is widened to 64 bits before the shift, since shifts of up to 56 bits do not
        // fit into an int.
        samples[index / 8] |= uint64_t{bytes[index]} << (8 * (index % 8));
    }
    return samples;
}

// The "row" lines decoder_rows prints for the trace file.
std::vector<std::string> DecodedRows(const std::string& trace, const std::string& images)
{
    // The image options are appended directly, so a non-empty text has to start with a space.
    // Paths go into the command without quotes.
    std::string command = std::string(DECODER_ROWS_TOOL) + " CoresightDecoder " + trace + " --cpu " +
                          std::to_string(HostCpuId::kCortexA53) + " --atb 0x10 --block 7 --rows 3" + images;
    for (const auto& [key, value] : ArmTraceTesting::CoresightSettings(ArmTraceTesting::Protocol::Etmv4, false)) {
        command += " --set " + key + "=" + std::to_string(value);
    }
    const QxTesting::ProgramRun run = QxTesting::RunProgram(command);
    // A failed run is recorded but does not stop the function, which may then return no rows.
    // Callers that compare two results have to check that one of them is not empty.
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    std::vector<std::string> rows;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("row\t", 0) == 0) {
            rows.push_back(line);
        }
    }
    return rows;
}

// Holds one receiver, one transmitter with its recording export, and the channel of a single
// capture. SetUp prepares the database and the simulated CPUs before it makes the receiver,
// Capture allocates the channel, and TearDown takes everything down in the opposite order.
class OnchipCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HOME points into the temporary folder as well, so that the run does not depend on files
        // in the user's home folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("CHIPIDLOOKUP_DATABASE", folder_ / "devices.txt");
        QxTesting::WriteFile(folder_ / "devices.txt", Database());
        for (const char* cpu : {kArmCpu, kDspCpu}) {
            ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(cpu, false, true));
            ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpu));
        }
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kArmCpu, EvxTrace::CPU_FAMILY_ARM << 22 | 0x5 << 10, 0,
                                                        nullptr));
        ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kDspCpu, EvxTrace::CPU_FAMILY_DSP << 22, 0, nullptr));

        // A failed assertion leaves SetUp early, but GoogleTest still runs TearDown. That is why
        // the pointers start as null and TearDown checks each of them.
        ASSERT_NE(receivers_.create, nullptr) << receivers_.library.GetErrorText();
        ASSERT_NE(transmitters_.create, nullptr) << transmitters_.library.GetErrorText();
        receiver_ = receivers_.create();
        ASSERT_NE(receiver_, nullptr);
        transmitter_ = transmitters_.create(0, 0);
        ASSERT_NE(transmitter_, nullptr);
        // The export writes the calls it receives into calls_. The fixture keeps the pointer only
        // to script it and never deletes it.
        export_ = new QxTesting::RecordingExport("x", &calls_);
        ASSERT_EQ(transmitter_->AddExport(kChannel, export_), XMTR_OK);
    }

    void TearDown() override
    {
        // The channel goes before the receiver that allocated it, and the receiver before the
        // transmitter, because the channel was given a pointer to the transmitter.
        if (receiver_ != nullptr) {
            if (channel_ != nullptr) {
                receiver_->ReleaseChannel(channel_);
            }
            receivers_.destroy(receiver_);
        }
        if (transmitter_ != nullptr) {
            transmitters_.destroy(transmitter_);
        }
    }

    // The CPU's channel, configured with the options file, started by the
    // CPU running and stopped by its halt around the capture.
    void Capture(const char* cpu, const std::function<void()>& capture)
    {
        // Meant for one call per test: a second call would overwrite channel_, and TearDown would
        // release only the later channel. The assertion below leaves only this function, so
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        channel_ = receiver_->AllocateChannel(cpu, transmitter_, kChannel, 0);
        ASSERT_NE(channel_, nullptr);
        channel_->SetConfiguration(ONCHIP_TEST_DATA "/capture_options.xml");
        // Drops the calls made while the channel was set up, so that the capture function sees
        // only those that the start causes.
        calls_.clear();
        receiver_->OnTargetStateChange(cpu, kRunning);
        ChannelStatus status;
        channel_->GetChannelStatus(status);
        EXPECT_EQ(status.code, ChannelStatus::kRecording) << status.text;
        // Runs between the two state changes, so the buffer model fills while the channel is
        // recording.
        capture();
        receiver_->OnTargetStateChange(cpu, kHalted);
        channel_->GetChannelStatus(status);
        EXPECT_EQ(status.code, 11) << status.text;
    }

    bool Called(const std::string& call) const
    {
        // Compares the whole text, so the export's name and the arguments have to match too, as in
        // "x:SetPortWidth(8)".
        return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
    }

    std::vector<uint64_t> ReadAll(CChannelDriver& driver)
    {
        const uint32_t count = driver.GetNumSamples();
        std::vector<uint64_t> samples(count);
        uint32_t read = 0;
        driver.SeekReadTraceData(0, count, samples.data(), &read);
        // Cuts the result to the number the driver says it read. A short read then shows up as a
        // shorter vector and not as zeros at the end.
        samples.resize(read);
        return samples;
    }

    // Members are destroyed in reverse order, so the folder outlives the environment settings that
    // point into it and the libraries bound below.
    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    Bound<CreateRcvrFunction, DestroyRcvrFunction> receivers_{"OnchipRcvr", kCreateRcvrExport, kDestroyRcvrExport};
    Bound<CreateXmtrFunction, DestroyXmtrFunction> transmitters_{"Pinout_xmtr", kCreateXmtrExport,
                                                                  kDestroyXmtrExport};
    CReceiver* receiver_ = nullptr;
    CXmtrBase* transmitter_ = nullptr;
    QxTesting::RecordingExport* export_ = nullptr;
    std::vector<std::string> calls_;
    CChannelDriver* channel_ = nullptr;
};

TEST_F(OnchipCapture, AnArmBufferCaptureSavedRawDecodesAsTheStreamItself)
{
    IpTesting::XetbModel buffer(kArmCpu, 0, kEtbBase, kPartNumber, kBufferWords);
    ASSERT_TRUE(buffer.Attached());
    const std::vector<uint8_t> stream = Etmv4Stream();
    const std::vector<uint64_t> expected = SamplesOf(stream);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), 0u), 0) << "a zero sample would end the read";

    ASSERT_NO_FATAL_FAILURE(Capture(kArmCpu, [&] {
        // Checked before the model is filled, so the port has to be set up and enabled by the
        // start itself.
        EXPECT_TRUE(Called("x:SetPortWidth(8)"));
        EXPECT_TRUE(Called("x:ProgramChannel()"));
        EXPECT_TRUE(Called("x:EnablePort()"));
        buffer.Fill(EmuTgtLinkTesting::WordsOfBytes(stream));
    }));
    EXPECT_EQ(channel_->GetNumSamples(), expected.size());
    EXPECT_EQ(ReadAll(*channel_), expected);

    const std::string saved = folder_ / "capture.bin";
    channel_->SaveFile(saved, 2);
    const std::string bytes = QxTesting::ReadFile(saved);
    EXPECT_EQ(bytes, std::string(stream.begin(), stream.end()));

    const std::string original = folder_ / "stream.bin";
    QxTesting::WriteFile(original, std::string(stream.begin(), stream.end()));
    std::string images;
    for (const auto& [address, file] : ArmTraceTesting::ProgramImage().WriteFiles(folder_ / "image")) {
        images += " --image " + address + " " + file;
    }
    // The untouched stream gives the reference rows. They have to be non-empty, or two failed
    // decodings would count as equal.
    const std::vector<std::string> fromStream = DecodedRows(original, images);
    EXPECT_FALSE(fromStream.empty());
    EXPECT_EQ(DecodedRows(saved, images), fromStream);
}

TEST_F(OnchipCapture, ADspRouterCaptureSavedIntoATraceDataFileReadsBackThroughTheFileChannelDriver)
{
    IpTesting::TbrModel router(kDspCpu, 0, kEtbBase, kPartNumber, 1);
    ASSERT_TRUE(router.Attached());
    router.SetLock(IpTesting::CoreSightCellModel::Lock::Open);
    export_->ScriptDivideFactors({1.0f, 2.0f});
    // 41 words counting from 0x1000 end at 0x1028. Two words make a sample, the earlier one in the
    // low half: 20 full samples, the first holding 0x1001 above 0x1000, and a last one with 0x1028
    // below an empty upper half.
    const std::vector<uint32_t> words = IpTesting::CountingWords(41, 0x1000);
    ASSERT_NO_FATAL_FAILURE(Capture(kDspCpu, [&] { router.Capture(words); }));
    const std::vector<uint64_t> samples = ReadAll(*channel_);
    ASSERT_EQ(samples.size(), 21u) << "the odd last word alone";
    EXPECT_EQ(samples.front(), 0x0000100100001000ull);
    EXPECT_EQ(samples.back(), 0x1028ull);

    CpuDescriptor cpu;
    cpu.family = EvxTrace::CPU_FAMILY_DSP;
    const std::string tdf = folder_ / "capture.tdf";
    // The file needs its header before the save, because the samples are saved into this existing
    // file. The raw save in the other test starts without a file.
    QxTesting::WriteFile(tdf, SessionTesting::TraceDataFileWithHeader(
                                  SessionTesting::CaptureHeader(cpu, kDspCpu, "ETB", "prog.out")));
    channel_->SaveFile(tdf, 0);

    Bound<CreatePipeFactoryFunction, DestroyPipeFactoryFunction> factories{kPipeFactoryLibrary, kCreatePipeFactory,
                                                                          kDestroyPipeFactory};
    ASSERT_NE(factories.create, nullptr) << factories.library.GetErrorText();
    CPipeFactory* factory = factories.create();
    ASSERT_NE(factory, nullptr);
    CChannelDriver* file = nullptr;
    factory->CreateFileChannelDriver(&file);
    ASSERT_NE(file, nullptr);
    file->LoadFile(tdf, 0, 0);
    // The samples read from the buffer are the reference, so the save and the load together must
    // neither lose nor add any.
    EXPECT_EQ(ReadAll(*file), samples);
    // The file driver goes back to the factory that made it, so this has to come before the
    // factory itself is destroyed.
    factory->DestroyFileChannelDriver(file);
    factories.destroy(factory);
}

}  // namespace
}  // namespace OnchipTesting
