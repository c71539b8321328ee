// TetherLib.so loaded by name on board A's simulated part, over SWD and
// JTAG: the flash page size by class, page and mass erases against the
// access log and their time-outs, the protection writes of class 3,
// programming through both loaders run by the part's core (chunks, register
// set-up, a controller that never ends), a 20 KiB image erased, programmed
// and read back, and the suspend clear the initialisation runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "on_the_part.h"

namespace {

using TetherLibTesting::CountStarting;
using TetherLibTesting::Lines;
using TetherLibTesting::Pattern;
using TetherLibTesting::PartOption;
using Flash = TetherLibTesting::OnAPartOfItsOwn;

constexpr uint32_t kClass0 = 0x00000000;
constexpr uint32_t kClass3 = 0x00030000;
constexpr uint32_t kClass5 = 0x00050102;  // revision 1.2: no suspend clear

class FlashOnThePart : public Flash {
protected:
    std::vector<uint8_t> Peek(uint32_t address, std::size_t count) const
    {
        std::vector<uint8_t> bytes(count);
        EXPECT_EQ(0, SimTarget_Peek(target_, address, bytes.data(), static_cast<uint32_t>(count)));
        return bytes;
    }

    void Poke(uint32_t address, const std::vector<uint8_t>& bytes) const
    {
        ASSERT_EQ(0, SimTarget_Poke(target_, address, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    // The log lines that reach the flash controller's page.
    Lines ControllerLog() const
    {
        Lines lines;
        for (const std::string& line : TargetLog()) {
            if (line.compare(3, 5, "400fd") == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_P(FlashOnThePart, GivesThePageSizeOfTheClass)
{
    struct Row {
        uint32_t did0;
        uint32_t pageCode;
        uint32_t pageSize;
        const char* read;  // null: none
    };
    const std::vector<Row> rows = {
        {kClass0, 3, 1024, nullptr},
        {0x00010000, 3, 1024, nullptr},
        {kClass3, 3, 1024, nullptr},
        {0x00040000, 3, 1024, nullptr},
        {kClass5, 3, 1024, nullptr},
        {0x00060000, 3, 1024, nullptr},
        {0x00080000, 3, 1024, nullptr},
        {0x00090000, 3, 1024, nullptr},
        {0x000A0000, 4, 16384, "R4 400fdfc0 00040000"},
        {0x000A0000, 0, 1024, "R4 400fdfc0 00000000"},
        {0x00070000, 2, 4096, "R4 400fdfc0 00020000"},  // no known class (255)
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.did0);
        SimTarget_Reset(target_);
        OpenPart({{"did0", row.did0}, {"flash-page-code", row.pageCode}});
        uint32_t pageSize = 0;
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugGetDeviceFlashPageSize(&pageSize));
        EXPECT_EQ(row.pageSize, pageSize);
        EXPECT_EQ(row.read != nullptr ? Lines{row.read} : Lines{}, TargetLog());
        EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugGetDeviceFlashPageSize(nullptr));
        tether_.DebugClose();
    }
    uint32_t pageSize = 0;
    EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugGetDeviceFlashPageSize(&pageSize)) << "not open";
}

TEST_P(FlashOnThePart, ErasesPagesOrTheWholeFlash)
{
    OpenPart();
    Poke(0, std::vector<uint8_t>(0x1000, 0));
    // 1025 bytes on 1 KiB pages: two, each with a 5 ms pause before the
    // address, the request and each read; the bit read 1 twice.
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugFlashEraseBlock(0, 1025));
    const Lines page = {"W4 400fd008 a4420002", "R4 400fd008 00000002", "R4 400fd008 00000002",
                        "R4 400fd008 00000000"};
    Lines pages = {"W4 400fd000 00000000"};
    pages.insert(pages.end(), page.begin(), page.end());
    pages.push_back("W4 400fd000 00000400");
    pages.insert(pages.end(), page.begin(), page.end());
    EXPECT_EQ(pages, ControllerLog());
    EXPECT_EQ(std::vector<uint8_t>(0x800, 0xFF), Peek(0, 0x800));
    EXPECT_EQ(std::vector<uint8_t>(0x800, 0), Peek(0x800, 0x800));

    // A length of 0 is the whole flash only from 0.
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugFlashEraseBlock(0x1000, 0));
    EXPECT_TRUE(TargetLog().empty());
    // Class 3 with the size code 63: two protection registers cleared, 10 ms
    // after each, then the mass erase.
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugFlashEraseBlock(0, 0));
    const Lines massErase = {"R4 400fe008 0000003f",  "W4 400fe40c 00000000", "W4 400fe408 00000000",
                             "W4 400fd008 a4420004", "R4 400fd008 00000004", "R4 400fd008 00000004",
                             "R4 400fd008 00000000"};
    EXPECT_EQ(massErase, TargetLog());
    EXPECT_EQ(std::vector<uint8_t>(0x1000, 0xFF), Peek(0, 0x1000));

    // Class 5 of revision 0.x: its three writes before the pages.
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    SimTarget_Reset(target_);
    OpenPart({{"did0", 0x00050003}});
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugFlashEraseBlock(0x400, 1024));
    const Lines log = TargetLog();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ((Lines{"W4 400fd0fc 00000003", "W4 400ae2c0 00000000", "W4 400fd0fc 00000000",
                     "W4 400fd000 00000400"}),
              Lines(log.begin(), log.begin() + 4));

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugFlashEraseBlock(0, 0));
}

TEST_P(FlashOnThePart, OpensTheProtectionOfClassThreeBeforeAMassErase)
{
    struct Row {
        uint32_t did0;
        uint32_t sizeCode;
        Lines writes;  // before the mass erase's request
    };
    const std::vector<Row> rows = {
        {kClass3, 15, {"W4 400fe40c 00000000", "W4 400fe408 00000000", "W4 400fe404 00000000",
                       "R4 400fe400 12345678", "W4 400fe400 00005678"}},
        {kClass3, 31, {"W4 400fe40c 00000000", "W4 400fe408 00000000", "W4 400fe404 00000000"}},
        {kClass3, 47, {"W4 400fe40c 00000000", "W4 400fe408 00000000", "R4 400fe404 9abcdef0",
                       "W4 400fe404 0000def0"}},
        {kClass3, 7, {}},
        {kClass5, 63, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sizeCode);
        SimTarget_Reset(target_);
        OpenPart({{"did0", row.did0}, {"dc0", row.sizeCode}});
        ASSERT_EQ(0, SimTarget_BusWrite(target_, 0x400FE400, 4, 0x12345678));
        ASSERT_EQ(0, SimTarget_BusWrite(target_, 0x400FE404, 4, 0x9ABCDEF0));
        TargetLog();
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugFlashEraseBlock(0, 0));
        Lines log = TargetLog();
        const auto request = std::find(log.begin(), log.end(), "W4 400fd008 a4420004");
        ASSERT_NE(log.end(), request);
        log.erase(request, log.end());
        if (row.did0 == kClass3) {
            ASSERT_FALSE(log.empty());
            log.erase(log.begin());  // the capabilities read
        }
        EXPECT_EQ(row.writes, log);
        tether_.DebugClose();
    }
}

TEST_P(FlashOnThePart, ProgramsInChunksThroughTheLoaderTheCoreRuns)
{
    // Class 5: chunks of 4096 bytes, the word loader.
    OpenPart({{"did0", kClass5}});
    const std::vector<uint8_t> image = Pattern(5000, 5);
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugFlashProgramBlock(0x2000, image.data(), 5000));
    EXPECT_EQ(image, Peek(0x2000, 5000));
    const Lines log = TargetLog();
    EXPECT_EQ("R4 400fe1a0 00000000", log.front()) << "the loader chosen";
    // r1, r2, r0 and PC for each chunk (1024 words, then 226), r2 read back
    // after the run.
    Lines setUp;
    for (const std::string& line : log) {
        if (line.rfind("W4 e000edf8", 0) == 0 || line.rfind("W4 e000edf4", 0) == 0) {
            setUp.push_back(line);
        }
    }
    const Lines expected = {
        "W4 e000edf8 00002000", "W4 e000edf4 00010001", "W4 e000edf8 00000400", "W4 e000edf4 00010002",
        "W4 e000edf8 20000400", "W4 e000edf4 00010000", "W4 e000edf8 20000000", "W4 e000edf4 0001000f",
        "W4 e000edf4 00000002", "W4 e000edf8 00003000", "W4 e000edf4 00010001", "W4 e000edf8 000000e2",
        "W4 e000edf4 00010002", "W4 e000edf8 20000400", "W4 e000edf4 00010000", "W4 e000edf8 20000000",
        "W4 e000edf4 0001000f", "W4 e000edf4 00000002"};
    EXPECT_EQ(expected, setUp);
    // Each run ends at the BKPT: DFSR cleared with 10, r2 read back as 0.
    EXPECT_EQ(2u, CountStarting(log, "W4 e000ed30 0000000a"));
    EXPECT_EQ(0u, SimTarget_GetCoreRegister(target_, 2));
    EXPECT_EQ(0x20000000u + 0x1E, SimTarget_GetCoreRegister(target_, 15)) << "on the word loader's BKPT";

    // A count that is no multiple of 4: its last word's other bytes stay
    // erased.
    const std::vector<uint8_t> six = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugFlashProgramBlock(0x100, six.data(), 6));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xFF, 0xFF}), Peek(0x100, 8));

    // Refused without an access: an address that is no word's, a negative
    // count, no bytes.
    TargetLog();
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugFlashProgramBlock(0x102, six.data(), 4));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugFlashProgramBlock(0x100, six.data(), -4));
    EXPECT_EQ(TETHER_STATUS_BAD_ARGUMENT, tether_.DebugFlashProgramBlock(0x100, nullptr, 4));
    EXPECT_TRUE(TargetLog().empty());

    // A controller that never ends: the loader never reaches its BKPT, 150
    // rounds of the state, HFSR and DFSR, then 4.
    ASSERT_EQ(0, SimTarget_SetOption(target_, "flash-busy-reads", 0xFFFFFFFF));
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, tether_.DebugFlashProgramBlock(0x200, six.data(), 4));
    const Lines stuck = TargetLog();
    EXPECT_EQ(150u, CountStarting(stuck, "R4 e000ed2c"));
    EXPECT_EQ(150u, CountStarting(stuck, "R4 e000ed30"));
    EXPECT_EQ(0u, CountStarting(stuck, "W4 e000ed30"));

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugClose());
    EXPECT_EQ(TETHER_STATUS_NOT_OPEN, tether_.DebugFlashProgramBlock(0x100, six.data(), 4));
}

TEST_P(FlashOnThePart, ClearsTheFlashSuspendOfClassFiveRevisionZeroAtEachInitialisation)
{
    struct Row {
        const char* what;
        uint32_t did0;
        uint32_t suspend;  // 0x400AE054
        bool running;
        std::size_t statusReads;  // of 0x400AE054
    };
    const std::vector<Row> rows = {
        {"revision 1.0: none", 0x00050100, 0, false, 0},
        {"not suspended", 0x00050003, 0, false, 1},
        {"suspended, over at once", 0x00050003, 0x2, false, 2},
        {"suspended, never over: 2000 reads", 0x00050003, 0x104, false, 2001},
        {"a running core stopped and started again", 0x00050000, 0x4, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimTarget_Reset(target_);
        ASSERT_EQ(0, SimTarget_SetOption(target_, "did0", row.did0));
        ASSERT_EQ(0, SimTarget_BusWrite(target_, 0x400AE054, 4, row.suspend));
        const uint8_t loop[] = {0xFE, 0xE7};  // b .
        ASSERT_EQ(0, SimTarget_Poke(target_, 0x20000000, loop, sizeof loop));
        if (row.running) {
            ASSERT_EQ(0, SimTarget_BusWrite(target_, 0xE000EDF0, 4, 0xA05F0001));
        }
        ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, GetParam().mode, 0));
        TargetLog();
        EXPECT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(0, 0)) << "whatever the suspend clear finds";
        const Lines log = TargetLog();
        EXPECT_EQ(row.statusReads, CountStarting(log, "R4 400ae054"));
        if (row.statusReads == 0) {
            EXPECT_EQ(0u, CountStarting(log, "W4 400fd0fc"));
        } else {
            EXPECT_EQ(1u, CountStarting(log, "W4 400fd0fc 01000003"));
            EXPECT_EQ("W4 400fd0fc 00000000",
                      *std::find_if(log.rbegin(), log.rend(),
                                    [](const std::string& line) { return line.rfind("W4 400fd0fc", 0) == 0; }));
            // Four writes that leave the suspend, nine zeros after the wait.
            EXPECT_EQ(row.statusReads > 1 ? 13u : 0u, CountStarting(log, "W4 400ae"));
        }
        EXPECT_EQ(row.running ? 0 : 1, SimTarget_IsHalted(target_));
        EXPECT_EQ(row.running ? 1u : 0u, CountStarting(log, "W4 e000edf0 a05f0003")) << "halted only when running";
        tether_.DebugClose();
    }
}

INSTANTIATE_TEST_SUITE_P(SwdAndJtag, FlashOnThePart, TetherLibTesting::kBothLinks,
                         [](const auto& info) { return TetherLibTesting::NameOf(info.param); });

// The erase's time-out, 2.5 s of the controller's reads, on one link.
class FlashTimeOut : public FlashOnThePart {};

TEST_P(FlashTimeOut, GivesFourForALaterPageStillErasingAfterItsOwnFiveHundredReads)
{
    // The first page ends, then the part sticks.
    OpenPart();
    std::atomic<bool> done{false};
    std::thread sticker([&] {
        while (!done) {
            const Lines log = StandInSupport::LogLines(
                [this](char* buffer, uint32_t capacity) { return SimTarget_AccessLog(target_, buffer, capacity); });
            if (std::find(log.begin(), log.end(), "R4 400fd008 00000000") != log.end()) {
                SimTarget_SetOption(target_, "flash-busy-reads", 0xFFFFFFFF);
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_EQ(TETHER_STATUS_TIMEOUT, tether_.DebugFlashEraseBlock(0, 4096));
    done = true;
    sticker.join();
    // Each page that ended read the erase twice; the one that stuck, 500
    // times. Which later page sticks depends on when the option changed.
    const Lines log = TargetLog();
    const std::size_t ended = CountStarting(log, "R4 400fd008 00000000");
    EXPECT_GE(ended, 1u);
    EXPECT_LT(ended, 4u);
    EXPECT_EQ(500 + 2 * ended, CountStarting(log, "R4 400fd008 00000002"));
}

INSTANTIATE_TEST_SUITE_P(Swd, FlashTimeOut, ::testing::Values(TetherLibTesting::Link{TETHER_MODE_SWD, 0}),
                         [](const auto& info) { return TetherLibTesting::NameOf(info.param); });

// A 20 KiB image erased, programmed and read back, for each class of chunk
// size and loader.
struct ImageCase {
    TetherLibTesting::Link link;
    uint32_t did0;
    uint32_t loaderSelect;
};

class FlashImage : public ::testing::TestWithParam<ImageCase>, protected TetherLibTesting::OnThePart {
protected:
    void TearDown() override { tether_.DebugClose(); }
};

TEST_P(FlashImage, IsErasedProgrammedAndReadBack)
{
    const ImageCase& image = GetParam();
    ASSERT_EQ(0, SimTarget_SetOption(target_, "did0", image.did0));
    ASSERT_EQ(0, SimTarget_SetOption(target_, "loader-select", image.loaderSelect));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugOpenByIndex(1000000, image.link.mode, 0));
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugInitEx(image.link.accessCheckMode, 0));
    const std::vector<uint8_t> old = Pattern(0x6000, 1);
    ASSERT_EQ(0, SimTarget_Poke(target_, 0, old.data(), static_cast<uint32_t>(old.size())));
    const std::vector<uint8_t> bytes = Pattern(20 * 1024, image.did0 + image.loaderSelect);

    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugFlashEraseBlock(0, 20 * 1024));
    TargetLog();
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugFlashProgramBlock(0, bytes.data(), static_cast<int32_t>(bytes.size())));
    const Lines log = TargetLog();
    std::vector<uint8_t> readBack(bytes.size());
    ASSERT_EQ(TETHER_STATUS_OK,
              tether_.DebugReadLargeBlock(0, readBack.data(), static_cast<int32_t>(readBack.size())));
    EXPECT_EQ(bytes, readBack);
    std::vector<uint8_t> after(0x400);
    ASSERT_EQ(0, SimTarget_Peek(target_, 20 * 1024, after.data(), 0x400));
    EXPECT_EQ(std::vector<uint8_t>(old.begin() + 20 * 1024, old.begin() + 21 * 1024), after) << "past the image";
    // Class 0 in 2048-byte chunks, the others in 4096: a loader run each.
    EXPECT_EQ(image.did0 == 0 ? 10u : 5u, CountStarting(log, "W4 e000ed30 0000000a"));
    // The loader the selection word asks for, stopped on its BKPT.
    EXPECT_EQ(image.loaderSelect != 0 ? 0x20000044u : 0x2000001Eu, SimTarget_GetCoreRegister(target_, 15));
}

std::vector<ImageCase> ImageCases()
{
    std::vector<ImageCase> cases;
    for (const TetherLibTesting::Link link : {TetherLibTesting::Link{TETHER_MODE_SWD, 0},
                                              TetherLibTesting::Link{TETHER_MODE_JTAG, 0}}) {
        for (const uint32_t did0 : {kClass0, kClass3, kClass5}) {
            for (const uint32_t loaderSelect : {0u, 1u}) {
                cases.push_back({link, did0, loaderSelect});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ClassesLoadersAndLinks, FlashImage, ::testing::ValuesIn(ImageCases()),
                         [](const auto& info) {
                             const ImageCase& image = info.param;
                             return TetherLibTesting::NameOf(image.link) + "Class" +
                                    std::to_string((image.did0 >> 16) & 0xFF) +
                                    (image.loaderSelect != 0 ? "Buffered" : "Words");
                         });

}  // namespace
