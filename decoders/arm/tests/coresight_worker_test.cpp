// CoresightDecoder.so bound by name over captures that make its OpenCSD
// fault or stall, and with its decode worker killed: the host lives, an
// error row marks the block whose decode was lost, the rows before it and
// after the next synchronisation are OpenCSD's own, and no worker outlives
// its decoder or its host.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "arm_trace_testing/coresight_library.h"
#include "coresight_capture.h"
#include "lumenToolsError.h"
#include "ocsd_worker_protocol.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "qx_testing/eventually.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace CoresightTesting;
using ArmTraceTesting::Etmv4Encoder;
using ArmTraceTesting::ProgramImage;
using ArmTraceTesting::Protocol;

constexpr std::uint32_t kBlockBytes = 256;
const Row kErrorRow{0, std::nullopt, std::nullopt, "Corrupted data found", std::nullopt};

// The decode workers among the children of a process.
std::vector<std::uint64_t> WorkersOf(std::uint64_t parent)
{
    std::vector<std::uint64_t> workers;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        // "<pid> (<name>) <state> <parent> ...".
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state;
        std::uint64_t ppid = 0;
        rest >> state >> ppid;
        std::error_code error;
        const std::filesystem::path executable = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (ppid == parent && state != "Z" && !error &&
            executable.filename() == Qx::Kel::Trace::OcsdWorker::kProgramName) {
            workers.push_back(std::stoull(name));
        }
    }
    return workers;
}

std::vector<std::uint64_t> OwnWorkers()
{
    return WorkersOf(Platform::CurrentProcessId());
}

// Sets environment variables for the workers started while it lives.
class WorkerSetting {
public:
    WorkerSetting(std::vector<std::pair<std::string, std::string>> settings) : settings_(std::move(settings))
    {
        for (const auto& [name, value] : settings_) Platform::SetEnvironmentVariable(name, value);
    }
    ~WorkerSetting()
    {
        for (const auto& [name, value] : settings_) Platform::UnsetEnvironmentVariable(name);
    }

private:
    std::vector<std::pair<std::string, std::string>> settings_;
};

const std::vector<std::uint8_t> kStallMarker = {0xDE, 0xAD, 0xBE, 0xEF, 0xFE, 0xED, 0xFA, 0xCE};
const std::string kStallMarkerText = "deadbeeffeedface";

std::vector<Row> RowsOf(const std::vector<ocsd_generic_trace_elem>& elements)
{
    DecoderTesting::ByteMapProgramSource image;
    ProgramImage().MapInto(image);
    return ExpectedRows(elements, image);
}

// OpenCSD alone over bytes of a capture.
std::vector<Row> OpencsdRows(const Capture& capture, std::vector<std::uint8_t> bytes, bool endTrace = true)
{
    Capture part = capture;
    part.bytes = std::move(bytes);
    DecoderTesting::ByteMapProgramSource image;
    ProgramImage().MapInto(image);
    return ExpectedRows(OpencsdElements(part, image, nullptr, kBlockBytes, endTrace), image);
}

void ExpectRows(const std::vector<Row>& rows, const std::vector<Row>& expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index], expected[index])
            << "row " << index << ": " << Describe(rows[index]) << " expected " << Describe(expected[index]);
    }
}

// Zeros up to the next block.
void PadToBlock(std::vector<std::uint8_t>& bytes)
{
    bytes.resize((bytes.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, 0);
}

// ETMv4 segments that each start with a synchronisation: the A32 loop nine
// times round, with the segment's number as a time stamp; where each starts.
Capture Segments(unsigned count, std::vector<std::size_t>* starts = nullptr)
{
    Etmv4Encoder trace;
    for (unsigned segment = 0; segment < count; ++segment) {
        if (starts != nullptr) starts->push_back(trace.Bytes().size());
        trace.Async().TraceInfo(false).TraceOn().AddressWithContext32(ProgramImage::kA32Loop, false);
        trace.Timestamp(segment + 1);
        for (int round = 1; round < 9; ++round) trace.Atom(true);
        trace.Atom(false);
    }
    return {"Segments", Protocol::Etmv4, false, trace.Bytes(), {}};
}

std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A capture that the fuzzer found to fault OpenCSD, as it reads its inputs:
// the first byte's value modulo 3 the protocol (ETMv3, PTM, ETMv4) and its
// bit 2 cycle counting, three more bytes of read settings, then the trace.
Capture FaultCapture(const std::string& name)
{
    std::ifstream file(std::string(ARM_DECODER_TEST_DATA) + "/" + name, std::ios::binary);
    const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (input.size() < 5) throw std::runtime_error(name + " is missing");
    constexpr Protocol kProtocols[] = {Protocol::Etmv3, Protocol::Ptm, Protocol::Etmv4};
    return {name, kProtocols[input[0] % 3], (input[0] & 4) != 0, {input.begin() + 4, input.end()}, {}};
}

// The encoder capture of the protocol, which starts with a synchronisation.
Capture GoodCapture(const Capture& like)
{
    for (const Capture& capture : EncoderCaptures()) {
        if (capture.protocol == like.protocol &&
            (capture.protocol != Protocol::Etmv4 || capture.cycleCounting == like.cycleCounting)) {
            return capture;
        }
    }
    throw std::runtime_error("no encoder capture of the protocol");
}

// Each capture in a block of its own, then a good capture: the rows are
// those OpenCSD alone gives until it faults, then the error row, then the
// good capture's rows. The ETMv4 capture faults OpenCSD in its first read
// (a wild read); the PTM one when it is read again after the end of the
// trace, by a seek back (a copy of negative length, which the address
// checker stops at once, while without it OpenCSD 1.3.3 goes on over a heap
// that fails only when the tree is freed: then there is no fault to mark).
TEST(CoresightWorker, ACaptureThatFaultsOpencsdGivesItsRowsUpToTheFaultAnErrorRowAndTheRowsAfterIt)
{
    const struct {
        const char* file;
        unsigned reads;
        bool faultsEverywhere;
    } cases[] = {{"coresight_fault_etmv4_exception", 1, true}, {"coresight_fault_ptm_async", 2, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        const Capture fault = FaultCapture(test.file);
        ASSERT_LE(fault.bytes.size(), kBlockBytes);
        const Capture good = GoodCapture(fault);
        Capture joined = fault;
        PadToBlock(joined.bytes);
        joined.bytes = Joined(joined.bytes, good.bytes);
        DecoderTesting::ByteMapProgramSource image;
        ProgramImage().MapInto(image);
        const ElementsBeforeTheEnd alone = OpencsdElementsInAChild(joined, image, kBlockBytes, test.reads);
        if (test.faultsEverywhere) {
            ASSERT_TRUE(alone.faulted);
        }

        DecoderReader reader(joined, kBlockBytes, 1000);
        std::vector<std::uint32_t> positions;
        std::vector<Row> rows;
        for (unsigned read = 0; read < test.reads; ++read) {
            for (std::vector<Row> page = read == 0 ? reader.NextPage(&positions) : reader.PageAt(1, &positions);;
                 page = reader.NextPage(&positions)) {
                rows.insert(rows.end(), page.begin(), page.end());
                if (page.size() < reader.PageRows()) break;
            }
        }

        std::vector<Row> expected = RowsOf(alone.elements);
        const std::size_t errorRow = expected.size();
        if (alone.faulted) {
            expected.push_back(kErrorRow);
            const std::vector<Row> after = OpencsdRows(good, good.bytes);
            expected.insert(expected.end(), after.begin(), after.end());
        }
        ExpectRows(rows, expected);
        if (alone.faulted) {
            ASSERT_GT(positions.size(), errorRow);
            EXPECT_EQ(positions[errorRow], 0u);  // the faulting block's position
        }
    }
}

// A block of many batches, which the worker decodes ahead of the rows:
// reads that stop in the middle and start again give OpenCSD's rows.
TEST(CoresightWorker, ReadsThatStartAgainInTheMiddleOfABlockOfManyBatchesGiveOpencsdsRows)
{
    const Capture capture = Segments(3000);
    const std::vector<Row> all = OpencsdRows(capture, capture.bytes);
    ASSERT_GT(all.size(), 50000u);
    DecoderReader reader(capture, 0x10000, 1000);
    std::vector<Row> rows;
    for (int page = 0; page < 5; ++page) {
        const std::vector<Row> more = reader.NextPage();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    ExpectRows(rows, {all.begin(), all.begin() + 5000});
    rows = reader.PageFromTheStart();
    for (std::vector<Row> more; rows.size() % reader.PageRows() == 0 && !(more = reader.NextPage()).empty();) {
        rows.insert(rows.end(), more.begin(), more.end());
    }
    ExpectRows(rows, all);
}

// A worker that stops answering is ended at the bound; the block it was
// given has its error row, and the next block a new worker.
TEST(CoresightWorker, AWorkerThatStopsAnsweringIsEndedAndANewOneGoesOnFromTheNextBlock)
{
    const WorkerSetting stall({{Qx::Kel::Trace::OcsdWorker::kStallVariable, kStallMarkerText},
                               {"QX_CORESIGHT_WORKER_TIMEOUT_MS", "300"}});
    const Capture first = Segments(20);
    const Capture second = Segments(20);
    std::vector<std::uint8_t> before = first.bytes;
    PadToBlock(before);
    std::vector<std::uint8_t> stalling = kStallMarker;
    PadToBlock(stalling);
    Capture capture = first;
    capture.bytes = Joined(Joined(before, stalling), second.bytes);

    std::vector<std::uint32_t> positions;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Row> rows = DecoderRows(capture, kBlockBytes, 1000, &positions);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    std::vector<Row> expected = OpencsdRows(first, before, false);
    const std::size_t errorRow = expected.size();
    expected.push_back(kErrorRow);
    const std::vector<Row> after = OpencsdRows(second, second.bytes);
    expected.insert(expected.end(), after.begin(), after.end());
    ExpectRows(rows, expected);
    ASSERT_GT(positions.size(), errorRow);
    EXPECT_EQ(positions[errorRow], before.size());
    EXPECT_TRUE(QxTesting::Eventually([] { return OwnWorkers().empty(); }));
}

// A worker killed between two pages of a long read: the read goes on, the
// rows before the error row are OpenCSD's first rows, those after it the
// rows from the first synchronisation of the block after the lost one.
TEST(CoresightWorker, AKilledWorkerLosesItsBlockAndTheReadGoesOnWithANewOne)
{
    std::vector<std::size_t> starts;
    const Capture capture = Segments(300, &starts);
    const std::vector<Row> all = OpencsdRows(capture, capture.bytes);
    std::vector<Row> rows;
    std::vector<std::uint32_t> positions;
    std::uint64_t killed = 0;
    {
        DecoderReader reader(capture, kBlockBytes, 500);
        rows = reader.NextPage(&positions);
        ASSERT_EQ(rows.size(), 500u);
        const std::vector<std::uint64_t> workers = OwnWorkers();
        ASSERT_EQ(workers.size(), 1u);
        killed = workers[0];
        ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);
        for (std::vector<Row> page; (page = reader.NextPage(&positions)).size() != 0;) {
            rows.insert(rows.end(), page.begin(), page.end());
            if (page.size() < reader.PageRows()) break;
        }
        // The killed worker is reaped; its successor runs until the decoder
        // goes.
        const std::vector<std::uint64_t> now = OwnWorkers();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_NE(now[0], killed);
    }
    EXPECT_TRUE(QxTesting::Eventually([] { return OwnWorkers().empty(); }));
    EXPECT_FALSE(Platform::ProcessExists(killed));

    const auto errorRow = std::find(rows.begin(), rows.end(), kErrorRow);
    ASSERT_NE(errorRow, rows.end());
    const std::size_t lost = static_cast<std::size_t>(errorRow - rows.begin());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), kErrorRow), 1);
    ASSERT_GE(all.size(), lost);
    ExpectRows({rows.begin(), errorRow}, {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(lost)});
    const std::uint32_t lostBlock = positions[lost];
    EXPECT_EQ(lostBlock % kBlockBytes, 0u);
    const auto next = std::find_if(starts.begin(), starts.end(),
                                   [&](std::size_t offset) { return offset >= lostBlock + kBlockBytes; });
    ASSERT_NE(next, starts.end());
    ExpectRows({errorRow + 1, rows.end()},
               OpencsdRows(capture, {capture.bytes.begin() + static_cast<std::ptrdiff_t>(*next), capture.bytes.end()}));
}

// A host killed while its worker runs, stalled or decoding, leaves no
// worker behind.
TEST(CoresightWorker, AHostThatEndsLeavesNoWorkerBehind)
{
    const QxTesting::TemporaryFolder folder;
    const WorkerSetting stall({{Qx::Kel::Trace::OcsdWorker::kStallVariable, kStallMarkerText},
                               {"QX_CORESIGHT_WORKER_TIMEOUT_MS", "600000"}});
    std::vector<std::uint8_t> stalling = kStallMarker;
    PadToBlock(stalling);
    const Capture long_ = Segments(20000);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"stalled", Joined(stalling, long_.bytes)}, {"decoding", long_.bytes}};
    // Its rows go nowhere.
    Platform::ProcessStart detached;
    detached.detached = true;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Capture capture = long_;
        capture.bytes = test.bytes;
        const std::string trace = (folder.Path() / (std::string(test.name) + ".bin")).string();
        QxTesting::WriteFile(trace, std::string(capture.bytes.begin(), capture.bytes.end()));
        const std::uint64_t host = Platform::StartProcess(
            DECODER_ROWS_TOOL, DecoderRowsArguments(capture, trace, (folder.Path() / "image").string(), kBlockBytes, 1),
            detached);
        ASSERT_NE(host, 0u);
        std::vector<std::uint64_t> workers;
        ASSERT_TRUE(QxTesting::Eventually([&] { return (workers = WorkersOf(host)).size() == 1; }));
        // Into its first blocks.
        ::usleep(200 * 1000);
        ASSERT_EQ(::kill(static_cast<pid_t>(host), SIGKILL), 0);
        ASSERT_TRUE(Platform::WaitForStartedProcess(host, std::chrono::seconds(10)).has_value());
        EXPECT_TRUE(QxTesting::Eventually([&] { return !Platform::ProcessExists(workers[0]); }));
    }
}

// Without the worker beside the library the decoder decodes nothing: its
// set-up fails with a decoder error that names the program.
TEST(CoresightWorker, AMissingWorkerIsADecoderErrorNamingTheProgram)
{
    const QxTesting::TemporaryFolder folder;
    std::filesystem::copy_file(std::filesystem::path(QX_BIN_FOLDER) / "CoresightDecoder.so",
                               folder / "CoresightDecoder.so");
    const Capture capture = Segments(2);
    try {
        ArmTraceTesting::CoresightLibrary decoder(capture.bytes, capture.protocol, false, kBlockBytes,
                                                  folder / "CoresightDecoder");
        ADD_FAILURE() << "the decoder was set up";
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: Unable to load/initialize ETM decoder engine.");
        EXPECT_EQ(std::string(error.GetDetailedText()),
                  "The decode worker " + folder / "coresight_decode_worker" +
                      " could not be started: it is missing; nothing is decoded.");
    }
    EXPECT_TRUE(OwnWorkers().empty());
}

}  // namespace
