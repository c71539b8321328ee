// razorodi_emu.dvr over the debug library's double: the fixed answers, the
// exports before KTF_INIT_EX, properties, connect, the status texts, the
// register numbering, memory with software breakpoints, and recovery.
#include <gtest/gtest.h>

#include <cstring>

#include "on_the_double.h"

namespace {

using namespace RazorodiEmuTesting;

TEST_F(OnTheDouble, GivesTheFixedAnswers)
{
    EXPECT_EQ(0x3400u, host_.KTF_GETREV());
    EXPECT_EQ(1234, host_.KTF_VALIDATE(nullptr, 1234));
    EXPECT_EQ(Ktf::DriverId(Ktf::kFamilyArm, 14, 0, 0), host_.KTF_GET_PROC_ID(nullptr));
    EXPECT_EQ(0x403800u, host_.KTF_GET_PROC_ID(nullptr));
    EXPECT_EQ(0x01880209u, host_.KTF_GETCAPABILITIES(nullptr));
    EXPECT_EQ(3, host_.KTF_GET_NON_INTRUSIVE_CAPABILITIES(nullptr));
    EXPECT_EQ(0, host_.KTF_GET_TARGET_PROPERTIES(nullptr, 7));
    EXPECT_EQ(2, host_.KTF_GET_NUM_RESETS(nullptr));
    EXPECT_EQ(1, host_.KTF_NUM_HBP_TYPES(nullptr));
    EXPECT_EQ(0, host_.KTF_DONE_REMOVING_DEBUG_STATE(nullptr));
    EXPECT_EQ("(none)", host_.ErrorText());

    const struct {
        uint32_t index;
        int32_t result;
        const char* name;
        const char* description;
        const char* text;
    } resets[] = {
        {0, 0, "Core Reset", "Resets the core", "(none)"},
        {1, 0, "System Reset", "Resets the core and debug interface", "(none)"},
        {2, -1, "", "", "Unsupported Reset type."},
    };
    for (const auto& row : resets) {
        Ktf::ResetInfo info;
        std::memset(&info, 0xAA, sizeof info);
        if (row.result != 0) {
            std::memset(info.name, 0, sizeof info.name);
            std::memset(info.description, 0, sizeof info.description);
        }
        EXPECT_EQ(row.result, host_.KTF_GET_RESET_INFO(nullptr, row.index, &info)) << row.index;
        EXPECT_EQ(0u, info.first);
        EXPECT_EQ(3u, info.last);
        EXPECT_STREQ(row.name, info.name);
        EXPECT_STREQ(row.description, info.description);
        EXPECT_EQ(row.text, host_.ErrorText()) << row.index;
    }

    EXPECT_STREQ("", host_.KTF_GET_HBP_TYPE_NAME(nullptr, 1));
    EXPECT_EQ("(none)", host_.ErrorText());
    for (uint32_t index : {0u, 2u}) {
        EXPECT_STREQ("", host_.KTF_GET_HBP_TYPE_NAME(nullptr, index));
        EXPECT_EQ("Unsupported Breakpoint type.", host_.ErrorText()) << index;
    }
    EXPECT_EQ(Lines{}, Calls());
}

TEST_F(BeforeInit, EveryExportNeedingTheDriverFailsWithTheText)
{
    const auto kNotLoaded = "Driver not loaded properly.";
    uint32_t value = 0;
    uint32_t elements[4] = {};
    const struct {
        const char* what;
        int32_t result;
        int32_t expected;
    } cases[] = {
        {"KTF_CONNECT", host_.KTF_CONNECT(nullptr), -1},
        {"KTF_STAT", host_.KTF_STAT(nullptr), 5},
        {"KTF_HALT", host_.KTF_HALT(nullptr, 0), -1},
        {"KTF_RUN_EX", host_.KTF_RUN_EX(nullptr, 0, nullptr), -1},
        {"KTF_STEP", host_.KTF_STEP(nullptr, 0), -1},
        {"KTF_RESET_EX", host_.KTF_RESET_EX(nullptr, 0), -1},
        {"KTF_READREG", host_.KTF_READREG(nullptr, 512, &value), -1},
        {"KTF_WRITEREG", host_.KTF_WRITEREG(nullptr, 512, &value), -1},
        {"KTF_SETBP_EX", host_.KTF_SETBP_EX(nullptr, 0x100, 0, 0, 0), -1},
        {"KTF_CLEARBP_EX", host_.KTF_CLEARBP_EX(nullptr, 0x100, 1, 0, 0), -1},
        {"KTF_READMEM_BLK", host_.KTF_READMEM_BLK(nullptr, 0, 0, 4, 0, 0, 0, 0, elements), -1},
        {"KTF_WRITEMEM_BLK", host_.KTF_WRITEMEM_BLK(nullptr, 0, 0, 4, 0, 0, 0, 0, elements), -1},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.expected, row.result) << row.what;
    }
    EXPECT_EQ(kNotLoaded, host_.ErrorText());
    EXPECT_EQ("(none)", host_.ErrorText()) << "fetched once";
    EXPECT_EQ(0, host_.KTF_DISCONNECT(nullptr)) << "nothing to disconnect";
    EXPECT_EQ(0, host_.KTF_QUIT(nullptr));
    EXPECT_EQ(Lines{}, Calls());
}

TEST_F(BeforeInit, InitMakesOneDriverObjectAndReportsALoadFailure)
{
    Ktf::Handle first = nullptr;
    Ktf::Handle second = nullptr;
    ASSERT_EQ(0, host_.Init(&first));
    EXPECT_NE(nullptr, first);
    host_.SetProperty("dllName", "without_unlock.so");
    ASSERT_EQ(0, host_.Init(&second)) << "the library is loaded once";
    EXPECT_EQ(first, second);
    host_.KTF_QUIT(nullptr);

    ASSERT_EQ(-1, host_.Init());
    EXPECT_EQ("Unable to locate entry point for DebugUnlock", host_.ErrorText());
    host_.SetProperty("dllName", "missing.dll");
    ASSERT_EQ(-1, host_.Init());
    const std::string text = host_.ErrorText();
    EXPECT_EQ(0u, text.rfind("Error loading " + layout_.DriversFolder() + "missing.dll: ", 0)) << text;
    EXPECT_EQ(-1, host_.KTF_CONNECT(nullptr));
    EXPECT_EQ("Driver not loaded properly.", host_.ErrorText());
}

TEST_F(BeforeInit, PropertiesSetTheLinkOfTheNextConnect)
{
    const struct {
        const char* name;
        const char* value;
        const char* open;
    } cases[] = {
        {"JTAG Frequency (Hz)", "4000000", "DebugOpen 4000000 \"DIVE1 Evaluation Board A\" 1"},
        {"JTAG Frequency (Hz)", "x12", "DebugOpen 4000000 \"DIVE1 Evaluation Board A\" 1"},
        {"JTAG Frequency (Hz)", " 250000Hz", "DebugOpen 250000 \"DIVE1 Evaluation Board A\" 1"},
        {"JTAG Frequency (Hz)", "", "DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 1"},
        {"debugPort", "0", "DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 0"},
        {"debugPort", "2", "DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 0"},
        {"debugPort", "1", "DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 1"},
        {"debugPort", "01", "DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 1"},
        {"DebugPort", "0", "DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 1"},
        {"dllName ", "missing.dll", "DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 1"},
    };
    ASSERT_EQ(0, host_.Init());
    for (const auto& row : cases) {
        EXPECT_EQ(0, host_.SetProperty(row.name, row.value));
        ASSERT_EQ(0, host_.KTF_CONNECT(nullptr)) << host_.ErrorText();
        EXPECT_EQ(Lines{row.open}, Calls("DebugOpen")) << row.name << " = \"" << row.value << "\"";
        ASSERT_EQ(0, host_.KTF_DISCONNECT(nullptr));
    }
    // Several at once; a null array is nothing.
    const char* names[] = {"debugPort", "JTAG Frequency (Hz)"};
    const char* values[] = {"0", "6000000"};
    EXPECT_EQ(0, host_.KTF_SETUP_PROPERTIES(nullptr, names, values, 2));
    EXPECT_EQ(0, host_.KTF_SETUP_PROPERTIES(nullptr, nullptr, nullptr, 5));
    ASSERT_EQ(0, host_.KTF_CONNECT(nullptr));
    EXPECT_EQ(Lines{"DebugOpen 6000000 \"DIVE1 Evaluation Board A\" 0"}, Calls("DebugOpen"));
}

TEST_F(BeforeInit, ConnectTriesTheSixBoardsThenInitialisesAndHalts)
{
    ASSERT_EQ(0, host_.Init());
    double_.Answer("DebugOpen", 2, 6);
    EXPECT_EQ(-1, host_.KTF_CONNECT(nullptr));
    EXPECT_EQ("Unable to communicate with the device. Please check your connection.", host_.ErrorText());
    EXPECT_EQ((Lines{"DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 1",
                     "DebugOpen 1000000 \"Vodazi Evaluation Board A\" 1",
                     "DebugOpen 1000000 \"Vidozod Micro Razorodi Board A\" 1",
                     "DebugOpen 1000000 \"ROZUdo Development Board A\" 1",
                     "DebugOpen 1000000 \"Vodazi Development Board A\" 1",
                     "DebugOpen 1000000 \"USB <-> JTAG/SWD A\" 1"}),
              Calls());
    EXPECT_EQ(11, host_.KTF_STAT(nullptr)) << "not connected";

    // The last status is the one mapped.
    double_.Answer("DebugOpen", 2, 5);
    double_.Answer("DebugOpen", 4, 1);
    EXPECT_EQ(-1, host_.KTF_CONNECT(nullptr));
    EXPECT_EQ("Timed out while waiting for target powerup/polling a hardware resource.", host_.ErrorText());
    Calls();

    double_.Answer("DebugOpen", 1, 2);
    ASSERT_EQ(0, host_.KTF_CONNECT(nullptr));
    EXPECT_EQ((Lines{"DebugOpen 1000000 \"DIVE1 Evaluation Board A\" 1",
                     "DebugOpen 1000000 \"Vodazi Evaluation Board A\" 1",
                     "DebugOpen 1000000 \"Vidozod Micro Razorodi Board A\" 1", "DebugInit 1",
                     "DebugGetDeviceInformation", "DebugGetIDCode", "DebugHaltCore"}),
              Calls());
    EXPECT_EQ(1, host_.KTF_STAT(nullptr));
    EXPECT_EQ(0, host_.KTF_DISCONNECT(nullptr));
    EXPECT_EQ(Lines{"DebugClose"}, Calls("DebugClose"));
    EXPECT_EQ(0, host_.KTF_DISCONNECT(nullptr)) << "disconnected already";
    EXPECT_EQ(Lines{}, Calls());

    // A failed step after the open closes the link again.
    const struct {
        const char* function;
        uint32_t status;
        const char* text;
    } failures[] = {
        {"DebugInit", 6, "ROM table check failed."},
        {"DebugGetDeviceInformation", 1, "Target not connected."},
        {"DebugGetIDCode", 7, "Debug Port error occurred."},
    };
    for (const auto& row : failures) {
        double_.Answer(row.function, row.status);
        EXPECT_EQ(-1, host_.KTF_CONNECT(nullptr)) << row.function;
        EXPECT_EQ(row.text, host_.ErrorText()) << row.function;
        const Lines calls = Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ("DebugClose", calls.back()) << row.function;
        EXPECT_EQ(11, host_.KTF_STAT(nullptr));
    }
    double_.Answer("DebugClose", 1);
    ASSERT_EQ(0, host_.KTF_CONNECT(nullptr));
    EXPECT_EQ(-1, host_.KTF_DISCONNECT(nullptr));
    EXPECT_EQ("Target already disconnected.", host_.ErrorText());
    EXPECT_EQ(11, host_.KTF_STAT(nullptr)) << "disconnected whatever the status";
}

TEST_F(OnTheDouble, MapsTheLibrarysStatusesToTexts)
{
    const struct {
        uint32_t status;
        const char* text;
        uint32_t flags;
    } cases[] = {
        {4, "Timed out while waiting for target powerup/polling a hardware resource.", 0},
        {1, "", 0},
        {5, "QMB device check failed, bad part number detected.", 0},
        {2, "", 0},
        {6, "ROM table check failed.", 0},
        {7, "Debug Port error occurred.", 0},
        {8, "Target is not halted or failed to halt after step.", 0},
        {9, "There are no breakpoint resources left, or specified breakpoint not found.", 0},
        {12, "Device is not a QMB device.", 0},
        // Statuses without a text of their own keep the last one, pending.
        {10, "Device is not a QMB device.", 0},
        {18, "Device is not a QMB device.", 0},
        {3, "Connection with the target was unexpectedly lost.", 512},
        {13, "Connection with the target was unexpectedly lost.", 0},
    };
    for (const auto& row : cases) {
        double_.Answer("DebugHaltCore", row.status);
        EXPECT_EQ(-1, host_.KTF_HALT(nullptr, 0)) << row.status;
        uint32_t flags = 0;
        EXPECT_EQ(row.text, host_.ErrorText(&flags)) << row.status;
        EXPECT_EQ(row.flags, flags) << row.status;
    }
    EXPECT_EQ(0, host_.KTF_HALT(nullptr, 0));
    EXPECT_EQ("(none)", host_.ErrorText());
    Calls();

    // A reset's status, and an index the driver does not offer.
    double_.Answer("DebugSystemReset", 4);
    EXPECT_EQ(-1, host_.KTF_RESET_EX(nullptr, 1));
    EXPECT_EQ("Timed out while waiting for target powerup/polling a hardware resource.", host_.ErrorText());
    EXPECT_EQ(0, host_.KTF_RESET_EX(nullptr, 0));
    EXPECT_EQ(-1, host_.KTF_RESET_EX(nullptr, 2));
    EXPECT_EQ("Unsupported Reset type.", host_.ErrorText());
    EXPECT_EQ((Lines{"DebugSystemReset", "DebugCoreReset"}), Calls());
}

TEST_F(OnTheDouble, ReadsAndWritesRegistersByTheHostsNumbering)
{
    const struct {
        uint32_t id;
        const char* read;
        const char* write;
    } cases[] = {
        {512, "DebugReadCoreRegister 0", "DebugWriteCoreRegister 0 0x5"},
        {524, "DebugReadCoreRegister 12", "DebugWriteCoreRegister 12 0x5"},
        {525, "DebugReadCoreRegister 13", "DebugWriteCoreRegister 13 0x5"},
        {528, "DebugReadCoreRegister 16", "DebugWriteCoreRegister 16 0x5"},
        {531, "DebugReadCoreRegister 19", "DebugWriteCoreRegister 19 0x5"},
        {532, "DebugReadCoreRegister 20", "DebugWriteCoreRegister 20 0x5"},
        {0x69000021, "DebugReadCoreRegister 33", "DebugWriteCoreRegister 33 0x5"},
        {0x69000040, "DebugReadCoreRegister 64", "DebugWriteCoreRegister 64 0x5"},
        {0x6900005F, "DebugReadCoreRegister 95", "DebugWriteCoreRegister 95 0x5"},
        {0x64100000, "DebugReadMem 0xe0002000 2", "DebugWriteMem 0xe0002000 0x5 2"},
        {0x64100004, "DebugReadMem 0xe0002004 2", "DebugWriteMem 0xe0002004 0x5 2"},
        {0x64100024, "DebugReadMem 0xe0002024 2", "DebugWriteMem 0xe0002024 0x5 2"},
        {0x64200000, "DebugReadMem 0xe0001000 2", "DebugWriteMem 0xe0001000 0x5 2"},
        {0x64200058, "DebugReadMem 0xe0001058 2", "DebugWriteMem 0xe0001058 0x5 2"},
        {0x69000F34, "DebugReadMem 0xe000ef34 2", "DebugWriteMem 0xe000ef34 0x5 2"},
        {0x69000F44, "DebugReadMem 0xe000ef44 2", "DebugWriteMem 0xe000ef44 0x5 2"},
        {0x68000004, "DebugReadMem 0xe000ed94 2", "DebugWriteMem 0xe000ed94 0x5 2"},
        {0x60000007, "DebugReadMem 0xe000edfc 2", "DebugWriteMem 0xe000edfc 0x5 2"},
    };
    const uint32_t five = 5;
    for (const auto& row : cases) {
        uint32_t value = 0xDEAD;
        EXPECT_EQ(0, host_.KTF_WRITEREG(nullptr, row.id, &five)) << std::hex << row.id;
        EXPECT_EQ(Lines{row.write}, Calls()) << std::hex << row.id;
        EXPECT_EQ(0, host_.KTF_READREG(nullptr, row.id, &value)) << std::hex << row.id;
        EXPECT_EQ(5u, value) << std::hex << row.id;
        EXPECT_EQ(Lines{row.read}, Calls()) << std::hex << row.id;
    }

    uint32_t value = 0xDEAD;
    EXPECT_EQ(0, host_.KTF_READREG(nullptr, 0x61001002, &value));
    EXPECT_EQ(0u, value);
    EXPECT_EQ(-1, host_.KTF_WRITEREG(nullptr, 0x61001002, &five));
    EXPECT_EQ("Unsupported Register ID.", host_.ErrorText());
    for (uint32_t id : {511u, 533u, 0x69000020u, 0x69000060u, 0x64100028u, 0x64200059u, 0x69000F48u, 0x61001003u}) {
        EXPECT_EQ(-1, host_.KTF_READREG(nullptr, id, &value)) << std::hex << id;
        EXPECT_EQ("Unsupported Register ID.", host_.ErrorText()) << std::hex << id;
        EXPECT_EQ(-1, host_.KTF_WRITEREG(nullptr, id, &five)) << std::hex << id;
        EXPECT_EQ("Unsupported Register ID.", host_.ErrorText()) << std::hex << id;
    }
    EXPECT_EQ(Lines{}, Calls());

    double_.Answer("DebugReadCoreRegister", 8);
    EXPECT_EQ(-1, host_.KTF_READREG(nullptr, 512, &value));
    EXPECT_EQ("Target is not halted or failed to halt after step.", host_.ErrorText());
}

TEST_F(OnTheDouble, RefusesANullPointerWithAText)
{
    const struct {
        const char* what;
        int32_t result;
    } cases[] = {
        {"KTF_READREG", host_.KTF_READREG(nullptr, 527, nullptr)},
        {"KTF_WRITEREG", host_.KTF_WRITEREG(nullptr, 527, nullptr)},
        {"KTF_GET_RESET_INFO", host_.KTF_GET_RESET_INFO(nullptr, 0, nullptr)},
        {"KTF_READMEM_BLK", host_.KTF_READMEM_BLK(nullptr, 0x20000000, 0, 4, 0, 0, 0, 0, nullptr)},
        {"KTF_WRITEMEM_BLK", host_.KTF_WRITEMEM_BLK(nullptr, 0x20000000, 0, 4, 0, 0, 0, 0, nullptr)},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(-1, row.result) << row.what;
    }
    EXPECT_EQ("Invalid argument.", host_.ErrorText());
    EXPECT_EQ(Lines{}, Calls());
    EXPECT_EQ(0, host_.KTF_INIT_EX(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr, nullptr)) << "no handle asked for";
    EXPECT_STREQ(nullptr, host_.KTF_GETERRSTR_EX2(nullptr, nullptr));
}

TEST_F(OnTheDouble, CachesThePcUntilItIsWrittenOrTheCoreMoves)
{
    double_.SetRegister(15, 0x20000040);
    uint32_t pc = 0;
    EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
    EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
    EXPECT_EQ(0x20000040u, pc);
    EXPECT_EQ(Lines{"DebugReadCoreRegister 15"}, Calls());

    const uint32_t moved = 0x20000080;
    EXPECT_EQ(0, host_.KTF_WRITEREG(nullptr, 527, &moved));
    EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
    EXPECT_EQ(moved, pc);
    EXPECT_EQ((Lines{"DebugWriteCoreRegister 15 0x20000080", "DebugReadCoreRegister 15"}), Calls());

    // A failed read leaves it stale.
    EXPECT_EQ(0, host_.KTF_HALT(nullptr, 0));
    double_.Answer("DebugReadCoreRegister", 7);
    EXPECT_EQ(-1, host_.KTF_READREG(nullptr, 527, &pc));
    EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
    EXPECT_EQ(2u, Calls("DebugReadCoreRegister 15").size());
    for (auto move : {+[](const HostTesting::KtfDriverHost& host) { return host.KTF_HALT(nullptr, 0); },
                      +[](const HostTesting::KtfDriverHost& host) { return host.KTF_RESET_EX(nullptr, 0); },
                      +[](const HostTesting::KtfDriverHost& host) { return host.KTF_CONNECT(nullptr); }}) {
        EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
        Calls();
        EXPECT_EQ(0, move(host_));
        EXPECT_EQ(0, host_.KTF_READREG(nullptr, 527, &pc));
        EXPECT_EQ(Lines{"DebugReadCoreRegister 15"}, Calls("DebugReadCoreRegister"));
    }
}

TEST_F(OnTheDouble, RecoversThroughADriverObjectOfItsOwn)
{
    EXPECT_EQ(0, host_.DEBUG_UNLOCK(1));
    EXPECT_EQ(0, host_.DEBUG_UNLOCK(0x100));
    host_.SetProperty("debugPort", "0");
    host_.SetProperty("JTAG Frequency (Hz)", "500000");
    double_.Answer("DebugUnlock", 11);
    EXPECT_EQ(11, host_.DEBUG_UNLOCK(0xFF));
    EXPECT_EQ((Lines{"DebugUnlock 1000000 1 0 4", "DebugUnlock 1000000 1 0 1", "DebugUnlock 500000 0 0 4"}),
              Calls());
    EXPECT_EQ(1, host_.KTF_STAT(nullptr)) << "the host's object is still connected";

    host_.SetProperty("dllName", "without_unlock.so");
    EXPECT_EQ(1, host_.DEBUG_UNLOCK(1));
    EXPECT_EQ("Unable to locate entry point for DebugUnlock", host_.ErrorText());
    host_.SetProperty("dllName", std::string(2000, 'x').c_str());
    EXPECT_EQ(1, host_.DEBUG_UNLOCK(1));
    const std::string cut = host_.ErrorText();
    EXPECT_EQ(1023u, cut.size()) << "cut to the text's room";
    EXPECT_EQ(0u, cut.rfind("Error loading " + layout_.DriversFolder() + "xxx", 0));
}

}  // namespace
