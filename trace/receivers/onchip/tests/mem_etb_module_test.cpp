#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "device_numbers.h"
#include "id_layouts.h"
#include "ip_testing/tbr_model.h"
#include "mem_etb_module.h"
#include "module_factory.h"
#include "onchip_fixture.h"
#include "qx_testing/eventually.h"
#include "qx_testing/loopback_peer.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

extern char** environ;

namespace OnchipTesting {
namespace {

using EmuTgtLinkTesting::BytesOfWords;
using IpTesting::CountingWords;
using Qx::Kel::Trace::MemETBModule;
using Qx::Kel::Trace::ModuleFactory;
using QxTesting::LoopbackPeer;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Where the settings file of the tests puts the target's buffer tables.
constexpr uint32_t kIndexTable = 0x100;
constexpr uint32_t kStartTable = 0x200;
constexpr uint32_t kSizeTable = 0x300;
constexpr uint32_t kDataStartTable = 0x400;
constexpr const char* kSettings =
    "; buffers of the trace-buffer library\n"
    "tbufLib_sys_etb_index=0x100\n"
    "tbufLib_buffer_start_addr=0x200\n"
    "tbufLib_buffer_size=0x300\n"
    "tbufLib_buffer_data_start=0x400\n";
constexpr uint32_t kBuffer = 0x10000;

class MemEtbModuleTest : public OnchipTest {
protected:
    void SetUp() override
    {
        OnchipTest::SetUp();
        environment_.Set("QX_TRACE_SETTINGS_DIR", folder_.Path().string());
    }

    // A module of those option texts on kCpu's adapter.
    std::unique_ptr<MemETBModule> Module(const char* address, const char* size)
    {
        auto module = std::make_unique<MemETBModule>(address, size);
        module->Init(kCpu, nullptr, EmuTgtLinkTesting::Adapter(kCpu), &database_);
        return module;
    }
    void WriteSettings(const std::string& text) const
    {
        QxTesting::WriteFile(folder_.Path() / "lumenToolsLibImport.ini", text);
    }
    static void PokeWords(uint32_t address, const std::vector<uint32_t>& words, uint16_t page = 0)
    {
        for (uint32_t index = 0; index < words.size(); ++index) {
            ASSERT_TRUE(EmuTgtLinkTesting::Poke(kCpu, page, address + 4 * index, words[index]));
        }
    }
    // The tables' entries of that core index describe the buffer; its words
    // count from 1 at the start.
    static void DescribeBuffer(uint32_t start, uint32_t words, uint32_t dataStart, uint32_t core = 0,
                               uint16_t page = 0)
    {
        PokeWords(kStartTable + 4 * core, {start}, page);
        PokeWords(kSizeTable + 4 * core, {4 * words}, page);
        PokeWords(kDataStartTable + 4 * core, {dataStart}, page);
        PokeWords(start, CountingWords(words), page);
    }
    // The adapter's memory reads since the last reset, by address.
    static std::vector<std::string> ReadsAt(uint32_t address, uint16_t page = 0)
    {
        char text[64];
        std::snprintf(text, sizeof text, "ReadMemory page=%u address=0x%x ", page, address);
        return AccessesOf(text);
    }
    static uint32_t SamplesCount(MemETBModule& module)
    {
        uint32_t count = 0;
        module.GetSamplesCount(count);
        return count;
    }
    static uint32_t Status(MemETBModule& module)
    {
        uint32_t status = 0;
        module.ReadStatus(status);
        return status;
    }

    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
};

// The address text names a remote receiver only when it is a dotted IPv4
// address; anything else is a number (0 when it holds none), and the buffer
// is read from target memory there.
TEST_F(MemEtbModuleTest, TheAddressTextIsARemoteAddressOrANumber)
{
    struct Row {
        const char* address;
        bool remote;
        uint32_t numeric;
    };
    const Row rows[] = {
        {"10.0.0.1", true, 0},   {"256.1.1.1", false, 256},    {"1.2.3", false, 1}, {"1.2.3.4x", false, 1},
        {"0x8000", false, 0x8000}, {"auto", false, 0}, {nullptr, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address != nullptr ? row.address : "null");
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
        PokeWords(row.numeric, {0xA1, 0xA2});
        auto module = Module(row.address, "8");
        if (row.remote) {
            EXPECT_EQ(Thrown([&] { Read(*module, 2); }), "Unable to open socket to read trace buffer");
            EXPECT_THAT(Accesses(), Not(Contains(HasSubstr("ReadMemory"))));
            continue;
        }
        EXPECT_EQ(SamplesCount(*module), 2u);
        EXPECT_THAT(Read(*module, 4), ElementsAre(0xA1, 0xA2));
        EXPECT_THAT(ReadsAt(row.numeric), SizeIs(1));
    }
}

// A line is used when it holds a key and an "="; the value after the first
// "=" reads with the C prefixes; the first key of the table that a line
// holds is its key; a missing key is address 0, a missing file changes
// nothing. The size table's address shows in the word count.
TEST_F(MemEtbModuleTest, TheSettingsFileGivesTheTableAddresses)
{
    struct Row {
        const char* name;
        std::string settings;  // "" for no file
        uint32_t count;
    };
    const std::string longLine = "tbufLib_buffer_size=" + std::string(380, ' ') + "0x2000";
    const Row rows[] = {
        {"hexadecimal", "tbufLib_buffer_size=0x8000\n", 0x40},
        {"octal", "tbufLib_buffer_size=0100\n", 8},
        {"decimal", "tbufLib_buffer_size=4096\r\n", 12},
        {"no equals sign", "tbufLib_buffer_size 0x8000\n", 5},
        {"after the first equals sign", "tbufLib_buffer_size=0x1000=0x8000\n", 12},
        {"the first key of the table wins", "tbufLib_buffer_size_or_tbufLib_buffer_start_addr=0x8000\n", 5},
        {"a line of 400 characters", longLine + "\n", 0x20},
        {"no file", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(folder_.Path() / "lumenToolsLibImport.ini");
        if (!row.settings.empty()) {
            WriteSettings(row.settings);
        }
        PokeWords(0, {4 * 5});
        PokeWords(0x8000, {4 * 0x40});
        PokeWords(0x40, {4 * 8});
        PokeWords(0x1000, {4 * 12});
        PokeWords(0x2000, {4 * 0x20});
        auto module = Module("auto", "auto");
        EXPECT_EQ(SamplesCount(*module), row.count);
    }
}

// The core's entries of the tables are used: the core index is the DNUM
// register, 0 when it cannot be read.
TEST_F(MemEtbModuleTest, TheCoreIndexIsDnum)
{
    WriteSettings(kSettings);
    DescribeBuffer(kBuffer, 3, kBuffer, 0);
    DescribeBuffer(kBuffer + 0x100, 2, kBuffer + 0x100, 2);
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "DNUM", 2));
    auto module = Module(nullptr, nullptr);
    EXPECT_THAT(Read(*module, 8), ElementsAre(1, 2));

    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultRegister, 0, "DNUM", -1));
    auto failing = Module(nullptr, nullptr);
    EXPECT_THAT(Read(*failing, 8), ElementsAre(1, 2, 3));
}

// A buffer that has not wrapped is read from its start in transfers of at
// most 128 words; ReadStatus gives 4 after it, 0 while enabled.
TEST_F(MemEtbModuleTest, AnUnwrappedBufferIsReadInTransfersOf128Words)
{
    WriteSettings(kSettings);
    DescribeBuffer(kBuffer, 300, kBuffer);
    auto module = Module("auto", "auto");
    module->Enable();
    EXPECT_EQ(Status(*module), 0u);
    bool enabled = false;
    module->IsETBEnable(enabled);
    EXPECT_TRUE(enabled);
    module->Disable();
    EXPECT_EQ(SamplesCount(*module), 300u);
    EXPECT_THAT(Read(*module, 400), ElementsAreArray(CountingWords(300)));
    EXPECT_THAT(ReadsAt(kBuffer), ElementsAre(HasSubstr("length=512 ")));
    EXPECT_THAT(ReadsAt(kBuffer + 4 * 128), ElementsAre(HasSubstr("length=512 ")));
    EXPECT_THAT(ReadsAt(kBuffer + 4 * 256), ElementsAre(HasSubstr("length=176 ")));
    EXPECT_EQ(Status(*module), 4u);
}

// A wrapped buffer is read from the data start to its end, then from its
// start; ReadStatus gives 5 after it.
TEST_F(MemEtbModuleTest, AWrappedBufferIsReadInTwoParts)
{
    WriteSettings(kSettings);
    DescribeBuffer(kBuffer, 100, kBuffer + 4 * 40);
    auto module = Module("auto", "auto");
    std::vector<uint32_t> oldestFirst = CountingWords(60, 41);
    const std::vector<uint32_t> newest = CountingWords(40);
    oldestFirst.insert(oldestFirst.end(), newest.begin(), newest.end());
    EXPECT_THAT(Read(*module, 100), ElementsAreArray(oldestFirst));
    EXPECT_EQ(Status(*module), 5u);
    EXPECT_THAT(Records(), Contains("E ETB receiver: TbufLib based first word =0x29"));
    EXPECT_THAT(Records(), Contains("E ETB receiver: TbufLib based last word =0x28"));

    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    DescribeBuffer(kBuffer, 100, kBuffer + 4 * 40);
    EXPECT_THAT(Read(*module, 50), ElementsAreArray(CountingWords(50, 41)));
    EXPECT_THAT(ReadsAt(kBuffer), IsEmpty());
}

// A data start outside the buffer is refused instead of read from.
TEST_F(MemEtbModuleTest, ADataStartOutsideTheBufferIsAnError)
{
    WriteSettings(kSettings);
    for (const uint32_t dataStart : {kBuffer + 4 * 100, kBuffer - 4, kBuffer + 0x100000}) {
        SCOPED_TRACE(dataStart);
        DescribeBuffer(kBuffer, 100, dataStart);
        auto module = Module("auto", "auto");
        EXPECT_EQ(Thrown([&] { Read(*module, 100); }), "Unable to read memory mapped ETB buffer");
        EXPECT_THAT(AccessesOf("length=400"), IsEmpty());
    }
}

// Failed reads: a table entry that cannot be read, and a transfer of the
// buffer that fails, each with its record.
TEST_F(MemEtbModuleTest, FailedTargetReadsThrowTheirTexts)
{
    WriteSettings(kSettings);
    DescribeBuffer(kBuffer, 200, kBuffer);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kSizeTable, nullptr, -1));
    auto module = Module("auto", "auto");
    EXPECT_EQ(Thrown([&] { SamplesCount(*module); }), "Unable to read sym location automatically");
    EXPECT_THAT(Records(), Contains("E ETB receiver: Unable to read 0x300 location automatically."));

    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    DescribeBuffer(kBuffer, 200, kBuffer);
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kCpu, kEmuTgtLinkFaultAddress, kBuffer + 4 * 150, nullptr, -1));
    EXPECT_EQ(Thrown([&] { Read(*module, 200); }), "Unable to read memory mapped ETB buffer");
    EXPECT_THAT(Records(), Contains("E ETB receiver: Unable to read memory =0x10200  size=72."));
}

// The system trace CPU of the Arm family addresses words: its tables and
// buffer lie on page 1, every read counts words, and the core index is the
// word at the sys-etb index entry rather than DNUM.
TEST_F(MemEtbModuleTest, AWordAddressedCpuReadsWordsOnPage1)
{
    using QX_KEL::ProcessorId::kFamily;
    using QX_KEL::ProcessorId::kSubfamily;
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(
        kCpu, kFamily.Put(EvxTrace::CPU_FAMILY_ARM) | kSubfamily.Put(EvxTrace::CPU_SUBFAMILY_SYSTRACE), 0, nullptr));
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature(kCpu, kEmuTgtLinkFeatureWordAddressed, true));
    ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(kCpu, "DNUM", 3));
    WriteSettings(kSettings);
    PokeWords(kIndexTable, {1}, 1);
    DescribeBuffer(kBuffer, 10, kBuffer + 4 * 6, 1, 1);
    auto module = Module("auto", "auto");
    EXPECT_THAT(Read(*module, 10), ElementsAre(7, 8, 9, 10, 1, 2, 3, 4, 5, 6));
    EXPECT_THAT(ReadsAt(kIndexTable, 1), ElementsAre(HasSubstr("length=1 ")));
    EXPECT_THAT(ReadsAt(kSizeTable + 4, 1), Not(IsEmpty()));
    EXPECT_THAT(ReadsAt(kBuffer + 4 * 6, 1), ElementsAre(HasSubstr("length=4 ")));
    EXPECT_THAT(ReadsAt(kBuffer, 1), ElementsAre(HasSubstr("length=6 ")));
    EXPECT_THAT(AccessesOf("ReadMemory page=0"), IsEmpty());
}

// Made by the factory for the remote flag, the module reads through the
// CPU's own adapter.
TEST_F(MemEtbModuleTest, TheFactoryMakesItForTheRemoteFlag)
{
    PokeWords(0x8000, {0xB1, 0xB2, 0xB3});
    ModuleFactory factory(&database_);
    auto* module = dynamic_cast<MemETBModule*>(factory.CreateETBModule(kCpu, true, "0x8000", "12"));
    ASSERT_NE(module, nullptr);
    EXPECT_THAT(Read(*module, 3), ElementsAre(0xB1, 0xB2, 0xB3));
    factory.ReleaseModule(module);
}

// The remote read against a scripted receiver on the loopback interface.
class RemoteReadTest : public MemEtbModuleTest {
protected:
    static constexpr std::chrono::milliseconds kTimeout{200};
    static constexpr uint32_t kLimit = 64;

    static std::unique_ptr<MemETBModule> Remote(uint16_t port, const char* id = "core0")
    {
        return std::make_unique<MemETBModule>("127.0.0.1", id, port, kLimit, kTimeout);
    }
    // The protocol's numbers and bytes, in order.
    static std::vector<uint8_t> Message(std::initializer_list<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> bytes;
        for (const std::vector<uint8_t>& part : parts) {
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        return bytes;
    }
    static std::vector<uint8_t> Number(uint32_t value) { return BytesOfWords({value}); }
};

// Total 8 in chunks of 5 and 3 gives both words; the id goes without its
// terminator, cut to 7 characters; every count fetches again.
TEST_F(RemoteReadTest, ChunksMakeTheBuffer)
{
    std::unique_ptr<MemETBModule> module;
    {
        LoopbackPeer peer({LoopbackPeer::Receive(7),
                           LoopbackPeer::Send(Message({Number(8), Number(5), {0x11, 0x22, 0x33, 0x44, 0x55},
                                                       Number(3), {0x66, 0x77, 0x88}})),
                           LoopbackPeer::Hold()});
        module = Remote(peer.Port(), "core0123456");
        module->Enable();
        module->Disable();
        EXPECT_TRUE(peer.Finish());
        EXPECT_EQ(std::string(peer.Received().begin(), peer.Received().end()), "core012");
    }
    EXPECT_EQ(Thrown([&] { SamplesCount(*module); }), "Unable to read the trace buffer from remote connection.")
        << "the receiver has gone";
    uint32_t depth = 0;
    module->GetDepth(depth);
    EXPECT_EQ(depth, 2u);
    EXPECT_THAT(Read(*module, 8), ElementsAre(0x44332211u, 0x88776655u));
    EXPECT_THAT(Records(), Contains("M ETB receiver: Read 8 bytes buffer from socket"));
    module->Enable();
    EXPECT_EQ(Thrown([&] { Read(*module, 8); }), "Unable to open socket to read trace buffer");
}

// Failures of the remote read: what GetSamplesCount throws, the words it
// leaves and the error record; a silent receiver ends the read at the
// receive timeout.
TEST_F(RemoteReadTest, FailuresEndTheRead)
{
    using Peer = LoopbackPeer;
    struct Row {
        const char* name;
        std::vector<Peer::Step> script;  // empty: nothing listens
        const char* thrown;              // by GetSamplesCount; "" for nothing
        std::vector<uint32_t> words;     // the words read after it
        const char* record;              // the error record; null for none
    };
    const char* const failed = "Unable to read the trace buffer from remote connection.";
    const char* const socketError = "E ETB receiver: Socket error on read";
    const Row rows[] = {
        {"closed after 4 of 8 bytes",
         {Peer::Receive(5), Peer::Send(Message({Number(8), Number(8), {1, 0, 0, 0}}))}, "", {1}, socketError},
        {"a total above the limit", {Peer::Receive(5), Peer::Send(Number(kLimit + 4))}, failed, {},
         "E ETB receiver: Remote buffer of 68 bytes is above the limit of 64 bytes."},
        {"nothing listening", {}, failed, {}, nullptr},
        {"a silent receiver", {Peer::Receive(5), Peer::Hold()}, failed, {}, socketError},
        {"silent after the total", {Peer::Receive(5), Peer::Send(Number(8)), Peer::Hold()}, "", {}, socketError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Peer> peer;
        if (!row.script.empty()) {
            peer = std::make_unique<Peer>(row.script);
        }
        auto module = Remote(peer != nullptr ? peer->Port() : Peer::UnusedPort());
        log_ = std::make_unique<QxTesting::TraceLogCapture>();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Thrown([&] { SamplesCount(*module); }), row.thrown);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        uint32_t depth = 0;
        module->GetDepth(depth);
        EXPECT_EQ(depth, row.words.size());
        if (std::string(row.thrown).empty()) {
            EXPECT_THAT(Read(*module, 4), ElementsAreArray(row.words));
        } else {
            EXPECT_EQ(Thrown([&] { Read(*module, 4); }), "Unable to open socket to read trace buffer");
        }
        if (row.record != nullptr) {
            EXPECT_THAT(Records(), Contains(row.record));
        } else {
            EXPECT_THAT(Records(), Not(Contains(StartsWith("E "))));
        }
        if (peer != nullptr) {
            EXPECT_TRUE(peer->Finish());
        }
    }
}

// Ends the process it started, by its id, when it goes.
struct StartedProcess {
    ~StartedProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = 0;
};

// The happy read once more against socat, an independent receiver serving a
// prepared reply (total 8 in chunks of 5 and 3).
TEST_F(RemoteReadTest, SocatServesAPreparedReply)
{
    const uint16_t port = LoopbackPeer::UnusedPort();
    std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
    std::string reply = std::string("OPEN:") + ONCHIP_TEST_DATA +
                        "/remote_two_words_in_chunks_5_3.bin,rdonly!!OPEN:/dev/null,wronly";
    std::string program = "socat";
    char* arguments[] = {program.data(), listen.data(), reply.data(), nullptr};
    StartedProcess socat;
    ASSERT_EQ(posix_spawnp(&socat.pid, "socat", nullptr, nullptr, arguments, environ), 0)
        << "socat is missing (scripts/debian-packages.txt)";
    auto module = Remote(port);
    // Until socat listens, the connection is refused.
    ASSERT_TRUE(QxTesting::Eventually([&] { return Thrown([&] { SamplesCount(*module); }).empty(); }));
    EXPECT_THAT(Read(*module, 8), ElementsAre(0x44332211u, 0x88776655u));
}

}  // namespace
}  // namespace OnchipTesting
