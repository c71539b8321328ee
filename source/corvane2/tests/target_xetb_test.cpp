// The DSP cores' embedded trace buffer target over its driver, on the cell
// fixture's device with Q5_0 simulated and the buffer's model on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "evx_testing/access_lines.h"
#include "evx_testing/log_recorder.h"
#include "ip_testing/access_log.h"
#include "trace_buffer_test_support.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using evx_testing::mem_read_line;
using evx_testing::mem_write_line;
using IpTesting::CountingWords;
using IpTesting::XetbModel;
using Testing::CellFixture;
using Testing::kQ5Processor;
using Testing::kXetb;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The buffer's own processor, when the session knows it by name.
constexpr const char* kXetbProcessor = "Cv2/Q5_QXETB_0";
// No component has it: a global name is mapped by its base address alone.
constexpr int32_t kNoInstance = -1;

using RestartingXetbModel = Testing::RestartingModel<XetbModel, XetbModel::kCtl>;

// Members are built in the order they are declared, and that order matters: the core is simulated,
// the buffer's model is attached to it, and then the target is looked up. Destruction runs in
// reverse, so the model goes before the cells it was attached through.
class TargetXetb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_TRUE(simulated);
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    void Connect() { ASSERT_TRUE(target->ConnectTrace(error)) << error; }
    uint64_t Register(uint32_t offset) const { return buffer->Base() + offset; }
    // Taken before an operation, the number of lines logged so far lets AccessLogSince leave out
    // everything earlier. Two equal marks mean that nothing went through the core in between.
    std::size_t Mark() const { return EmuTgtLinkTesting::AccessLogLines(kQ5Processor).size(); }
    std::vector<std::string> Writes(std::size_t mark) const
    {
        return IpTesting::MemoryWrites(IpTesting::AccessLogSince(kQ5Processor, mark));
    }
    std::string Attribute(const char* name, int32_t* kind = nullptr)
    {
        return Testing::AttributeOf(*target, name, kind);
    }
    // Three settings are written because a file with TRIGGER alone is replaced by the defaults,
    // which would turn the chosen trigger into None.
    void ChooseTrigger(const char* text)
    {
        QX_KEL::uConfig file(QX_KEL::uConfig::kXml);
        file.SetVariable("ETBTYPE", "Auto", "CHANNEL-SETUP");
        file.SetVariable("CIRCULARBUFFER", "Circular buffer", "CHANNEL-SETUP");
        file.SetVariable("TRIGGER", text, "CHANNEL-SETUP");
        target->SetTraceConfiguration(file);
    }

    CellFixture cells;
    bool simulated = Testing::SimulateQ5(cells);
    std::unique_ptr<XetbModel> buffer = Testing::AttachXetb(cells);
    TargetXetb_t* target = cells.Get<TargetXetb_t>(kXetb);
    std::string error;
};

// Connections are counted: the first opens the driver, a further one raises the count, and the
// buffer closes when the last is given back. GetCaptureState serves as the probe, since it fails
// on a closed buffer.
TEST_F(TargetXetb, ConnectOpensThroughTheCoreAndCounts)
{
    Connect();
    EXPECT_THAT(IpTesting::AccessLogSince(kQ5Processor, 0),
                Contains(mem_read_line(0, Register(XetbModel::kDevType), 0x21)));
    EXPECT_EQ(Attribute("ETB Size"), "4096");
    const std::size_t mark = Mark();
    Connect();
    EXPECT_EQ(Mark(), mark) << "the second connection only counts";
    target->DisconnectTrace();
    XetbCaptureState_t state;
    EXPECT_TRUE(target->GetCaptureState(state, error)) << "still open";
    target->DisconnectTrace();
    EXPECT_FALSE(target->GetCaptureState(state, error)) << "closed";
    // One disconnect more than there were connections. It must leave the count at zero, so that
    // the connection after it is again a first one and opens the buffer.
    target->DisconnectTrace();
    Connect();
    EXPECT_TRUE(target->GetCaptureState(state, error)) << error;
}

// Connecting opens the driver first and reads the status afterwards. When that later read fails,
// the driver stays open but no connection is counted, so a retry skips the opening and a single
// disconnect is enough to close.
TEST_F(TargetXetb, AFailedStatusReadLeavesTheDriverOpenButUncounted)
{
    buffer->FailReads(XetbModel::kSts);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Register/memory read failure");
    // The old model must go first. Assigning the new one directly would build it while the old
    // one, with its failing status read, was still attached at the same address.
    buffer.reset();
    buffer = Testing::AttachXetb(cells);
    const std::size_t mark = Mark();
    Connect();
    EXPECT_THAT(IpTesting::AccessLogSince(kQ5Processor, mark),
                ::testing::Not(Contains(mem_read_line(0, Register(XetbModel::kDevType), 0x21))))
        << "not opened again";
    target->DisconnectTrace();
    XetbCaptureState_t state;
    EXPECT_FALSE(target->GetCaptureState(state, error)) << "one connection counted";
}

TEST_F(TargetXetb, ConnectionFailures)
{
    buffer->SetWord(XetbModel::kPid0, 0);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Hardware does not match intended software");

    // SimulateQ5 is not run on this second fixture, so its device is not given the global name of
    // Q5_0 and the target finds no way to the buffer.
    CellFixture bare(false);
    auto* unreachable = bare.Get<TargetXetb_t>(kXetb);
    ASSERT_NE(unreachable, nullptr) << bare.Error();
    EXPECT_FALSE(unreachable->ConnectTrace(error));
    EXPECT_EQ(error, "Internal Error:  Could not get target adapter for Q5_0for XETB access");
}

// With a global component registered at the buffer's base address, the target uses that
// processor's named registers in place of memory accesses through Q5_0. The model on the core
// stays attached, so the log and the size must show which path was taken.
TEST_F(TargetXetb, ABufferKnownByNameIsDrivenByName)
{
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kXetbProcessor, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kXetbProcessor));
    // The part number is split, with the low eight bits in PID0 and the rest in PID1. RDP is 2048,
    // unlike the 4096 words of the attached model, so the size read at the end can come from the
    // named registers alone.
    for (const auto& [name, value] : {std::pair<const char*, uint64_t>{"DEVTYPE", 0x21},
                                      {"PID0", kXetbPartNumber & 0xFF},
                                      {"PID1", kXetbPartNumber >> 8},
                                      {"RDP", 2048}}) {
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kXetbProcessor, name, value)) << name;
    }
    const auto& entry = cells.Device().GetComponentEntryByName(kXetb);
    cells.Device().RegisterGlobalComponent(kXetbProcessor, 0, kNoInstance, entry.baseAddress, 0);

    const std::size_t mark = Mark();
    Connect();
    EXPECT_EQ(Mark(), mark) << "nothing through the core";
    const std::vector<std::string> named = EmuTgtLinkTesting::AccessLogLines(kXetbProcessor);
    ASSERT_FALSE(named.empty());
    EXPECT_THAT(named.front(), HasSubstr("name=DEVTYPE"));
    EXPECT_EQ(Attribute("ETB Size"), "2048");
}

// The target keeps its settings and writes them at a start, with the enable bit last so that
// capture begins with them in place. The leftover pointer of 55 makes the restart's write of 0
// meaningful.
TEST_F(TargetXetb, StartProgramsTheSettingsAndEnables)
{
    Connect();
    ChooseTrigger("After");
    buffer->SetWord(XetbModel::kRwp, 55);
    std::size_t mark = Mark();
    ASSERT_TRUE(target->StartCapture(true, error)) << error;
    // On 4096 words the trigger After gives a trigger count of 3996, and About further down gives
    // 2048, half the buffer.
    EXPECT_THAT(Writes(mark), ElementsAre(mem_write_line(0, Register(XetbModel::kRwp), 0),
                                          mem_write_line(0, Register(XetbModel::kTrg), 3996),
                                          mem_write_line(0, Register(XetbModel::kFfcr), 0x1000),
                                          mem_write_line(0, Register(XetbModel::kCtl), 1)));
    ASSERT_TRUE(target->StopCapture(error)) << error;
    EXPECT_EQ(buffer->Ctl() & 1, 0u);

    // Changed settings reach the buffer at the next start; no restart keeps
    // the write pointer.
    QX_KEL::uConfig file(QX_KEL::uConfig::kXml);
    file.SetVariable("ETBTYPE", "Auto", "CHANNEL-SETUP");
    file.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
    file.SetVariable("TRIGGER", "About", "CHANNEL-SETUP");
    file.SetVariable("STOPONFLUSH", "false", "CHANNEL-SETUP");
    target->SetTraceConfiguration(file);
    mark = Mark();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    // Three writes instead of four: without a restart the pointer is not touched. kFfcr goes from
    // 0x1000 to 0 with a file that turns off both the circular buffer and the stop on flush.
    EXPECT_THAT(Writes(mark), ElementsAre(mem_write_line(0, Register(XetbModel::kTrg), 2048),
                                          mem_write_line(0, Register(XetbModel::kFfcr), 0),
                                          mem_write_line(0, Register(XetbModel::kCtl), 1)));
    QX_KEL::uConfig saved(QX_KEL::uConfig::kXml);
    target->GetTraceConfiguration(saved);
    EXPECT_THROW(saved.GetVariable("STOPONFLUSH"), QX_KEL::uConfig::name_error);
    EXPECT_THROW(saved.GetVariable("TIMODE"), QX_KEL::uConfig::name_error);
}

TEST_F(TargetXetb, AStopThatTimesOutGivesTheDriversText)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    // The model goes on showing the unit as enabled, so the driver's wait for the disable runs
    // out. The next test gets past this wait and fails later, with another text.
    buffer->SetEnableReads(XetbModel::kNever);
    EXPECT_FALSE(target->StopCapture(error));
    EXPECT_EQ(error, "Hardware could not be programmed");
    EXPECT_EQ(buffer->Ctl() & 1, 1u);
}

TEST_F(TargetXetb, AUnitThatStaysEnabledFailsToStop)
{
    buffer.reset();
    const auto& entry = cells.Device().GetComponentEntryByName(kXetb);
    // Clearing bit 0 of kCtl arms this model. The read that confirms the disable sees capture off,
    // after which the word goes back to 1, so a later check finds the unit enabled. The plain
    // model was detached first because both take the same address.
    RestartingXetbModel restarting{kQ5Processor, entry.page, entry.baseAddress, kXetbPartNumber};
    Connect();
    restarting.SetWord(XetbModel::kCtl, 1);
    EXPECT_FALSE(target->StopCapture(error));
    EXPECT_EQ(error, "Failed to disable ETB");
}

// A row raises one bit in one register and expects one flag, so a flag fed by the wrong bit shows
// up by name. The empty braces fill a member that is not compared. The words available equal the
// write pointer, 77, except in a full buffer, which has its whole depth, 4096.
TEST_F(TargetXetb, TheCaptureStateHoldsEachFlagByItsMeaning)
{
    Connect();
    const struct {
        const char* name;
        uint32_t ctl;
        uint32_t ffsr;
        uint32_t sts;
        XetbCaptureState_t expected;
    } cases[] = {
        {"capturing", 1, 0, 0, {true, false, false, false, false, false, {}, 77}},
        {"flush in progress", 0, 1, 0, {false, true, false, false, false, false, {}, 77}},
        {"formatter stopped", 0, 2, 0, {false, false, false, false, true, false, {}, 77}},
        {"triggered", 0, 0, XetbModel::kTriggered, {false, false, true, false, false, false, {}, 77}},
        {"complete", 0, 0, XetbModel::kAcquisitionComplete, {false, false, false, false, false, true, {}, 77}},
        {"full", 0, 0, XetbModel::kRamFull, {false, false, false, true, false, false, {}, 4096}},
    };
    for (const auto& row : cases) {
        buffer->SetWord(XetbModel::kCtl, row.ctl);
        buffer->SetWord(XetbModel::kFfsr, row.ffsr);
        buffer->SetSts(row.sts);
        buffer->SetWord(XetbModel::kRwp, 77);
        XetbCaptureState_t state;
        ASSERT_TRUE(target->GetCaptureState(state, error)) << error;
        EXPECT_EQ(state.capturing, row.expected.capturing) << row.name;
        EXPECT_EQ(state.flush_in_progress, row.expected.flush_in_progress) << row.name;
        EXPECT_EQ(state.triggered, row.expected.triggered) << row.name;
        EXPECT_EQ(state.full, row.expected.full) << row.name;
        EXPECT_EQ(state.formatter_stopped, row.expected.formatter_stopped) << row.name;
        EXPECT_EQ(state.acquisition_complete, row.expected.acquisition_complete) << row.name;
        EXPECT_EQ(state.words_available, row.expected.words_available) << row.name;
    }
}

TEST_F(TargetXetb, Attributes)
{
    Connect();
    // ETB Samples counts groups of eight words, rounded up: 17 words give 3, and the wrapped
    // buffer's 4096 give 512 below. This differs from ReadData, where a sample is two words.
    buffer->Fill(CountingWords(17));
    int32_t kind = -1;
    EXPECT_EQ(Attribute("ETB Samples", &kind), "3");
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(Attribute("ETB Size", &kind), "4096");
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(Attribute("ZEL Source", &kind), "0");
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(Attribute("ZEL_Protocol"), "0");
    EXPECT_EQ(Attribute("Buffer Wrapped", &kind), "0");
    EXPECT_EQ(kind, 0);

    // A circular buffer that wrapped, after its stop.
    ASSERT_TRUE(target->StartCapture(true, error)) << error;
    buffer->Fill(CountingWords(4096 + 10));
    ASSERT_TRUE(target->StopCapture(error)) << error;
    EXPECT_EQ(Attribute("Buffer Wrapped"), "1");
    EXPECT_EQ(Attribute("ETB Samples"), "512");

    std::string value;
    EXPECT_FALSE(target->GetTraceAttribute("BufferSampleSize", value, kind, error));
    EXPECT_EQ(error, "Unknown attribute: BufferSampleSize");
    EXPECT_TRUE(target->SetTraceAttribute("ETB Size", "1", error));
    EXPECT_FALSE(target->LookupCharacteristic(kXetb, "Key", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: Key");
}

TEST_F(TargetXetb, AStopOnFullBufferIsNotWrapped)
{
    Connect();
    QX_KEL::uConfig file(QX_KEL::uConfig::kXml);
    file.SetVariable("ETBTYPE", "Auto", "CHANNEL-SETUP");
    file.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
    file.SetVariable("TRIGGER", "None", "CHANNEL-SETUP");
    target->SetTraceConfiguration(file);
    ASSERT_TRUE(target->StartCapture(true, error)) << error;
    // Exactly the depth, so the buffer is full with nothing overwritten; being full must not by
    // itself be reported as wrapped.
    buffer->Fill(CountingWords(4096));
    ASSERT_TRUE(target->StopCapture(error)) << error;
    EXPECT_EQ(Attribute("Buffer Wrapped"), "0");
}

TEST_F(TargetXetb, AFullBufferIsReadFromItsOldestWord)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(true, error)) << error;
    // Counting from 1, 4196 words go into 4096 places and the first 100 are overwritten. The
    // oldest word left is 101, so sample 0 has 101 in its low half and 102 above it, and sample
    // 2047 ends with 4196.
    buffer->Fill(CountingWords(4096 + 100));
    ASSERT_TRUE(target->StopCapture(error)) << error;
    std::vector<uint64_t> samples(2048);
    uint64_t read = 0;
    ASSERT_TRUE(target->ReadData(0, samples.size(), samples.data(), read, error)) << error;
    ASSERT_EQ(read, 2048u);
    EXPECT_EQ(samples[0], (uint64_t{102} << 32) | 101);
    EXPECT_EQ(samples[2047], (uint64_t{4196} << 32) | 4195);
}

TEST_F(TargetXetb, ABufferWithoutRamHasNoCacheToReadInto)
{
    buffer.reset();
    buffer = Testing::AttachXetb(cells, 0);
    Connect();
    // A non-zero write pointer makes words seem available. With none, the read would end earlier
    // as past the end of the data and would not get as far as the allocation.
    buffer->SetWord(XetbModel::kRwp, 5);
    std::vector<uint64_t> samples(4);
    uint64_t read = 7;
    EXPECT_FALSE(target->ReadData(0, samples.size(), samples.data(), read, error));
    EXPECT_EQ(error, "Unable to allocate buffer.");
    EXPECT_EQ(read, 0u);
}

TEST_F(TargetXetb, FacesAndCpuInformation)
{
    ASSERT_EQ(target->GetTraceModule(), static_cast<TraceModule_t*>(target));
    EXPECT_EQ(target->GetTraceModule()->GetName(), kXetb);
    EXPECT_EQ(target->GetTraceModule()->GetTypeName(), "ETB");
    EXPECT_EQ(target->GetTraceModule()->GetVersion(), "1.0");
    EXPECT_EQ(target->GetTraceConfig(), static_cast<TraceConfig_t*>(target));
    EXPECT_EQ(target->GetTraceSource(), nullptr);

    CpuInfo_t info;
    target->_GetCpuInfo(info);
    EXPECT_EQ(info.cpuId, 606u);
    EXPECT_EQ(info.family, 6u);
    EXPECT_EQ(info.subfamily, 6u);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(info.extra, 0u);
    EXPECT_EQ(info.kind, 0u);
    EXPECT_STREQ(info.name, kXetb);

    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kXetbProcessor, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kXetbProcessor));
    // The fields are packed by position: 7 from bit 22, 9 from bit 10 and 5 from bit 3. Different
    // numbers reveal a mixed-up shift; the 5 is expected as both revision and kind.
    const uint32_t idWord = (7u << 22) | (9u << 10) | (5u << 3);
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kXetbProcessor, idWord, 0, "Xetb0"));
    const auto& entry = cells.Device().GetComponentEntryByName(kXetb);
    cells.Device().RegisterGlobalComponent(kXetbProcessor, 0, kNoInstance, entry.baseAddress, 0);
    target->_GetCpuInfo(info);
    EXPECT_EQ(info.cpuId, idWord);
    EXPECT_EQ(info.family, 7u);
    EXPECT_EQ(info.subfamily, 9u);
    EXPECT_EQ(info.revision, 5u);
    EXPECT_EQ(info.kind, 5u);
    EXPECT_STREQ(info.name, "Xetb0");
}

TEST_F(TargetXetb, CaptureOperationsLogTheirEntryAndResult)
{
    Connect();
    const evx_testing::log_recorder recorder(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT |
                                             PLATFORM_LOG_ERROR);
    ASSERT_TRUE(target->ResetCapture(false, error)) << error;
    buffer->FailWrites(XetbModel::kTctl);
    EXPECT_FALSE(target->ResetCapture(true, error));
    std::vector<std::string> lines;
    for (const std::string& line : recorder.lines(PLATFORM_LOG_FUNCTION_ENTRY | PLATFORM_LOG_FUNCTION_EXIT |
                                                  PLATFORM_LOG_ERROR)) {
        if (line.find("TargetXetb_t") != std::string::npos) {
            lines.push_back(line);
        }
    }
    // The leading number is the line's level: 4 on entry, 8 on exit and 1 for an error. A failure
    // is logged between the two, and the exit line is still written after it.
    EXPECT_THAT(lines, ElementsAre("4 EvxTrace::Corvane2::TargetXetb_t::ResetCapture: (none)",
                                   "8 EvxTrace::Corvane2::TargetXetb_t::ResetCapture: returns Success",
                                   "4 EvxTrace::Corvane2::TargetXetb_t::ResetCapture: (none)",
                                   "1 EvxTrace::Corvane2::TargetXetb_t::ResetCapture: Error: Register/memory write failure",
                                   "8 EvxTrace::Corvane2::TargetXetb_t::ResetCapture: returns Error"));
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
