// The enumeration through TetherLib.so loaded by name: its three stages in
// order, the entries' fields at their byte offsets, the count beyond the
// capacity, the failures of the chip's device list and a missing or
// incomplete USB driver.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TetherLib.h"
#include "attached_interfaces.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "tetherlib_exports.h"

namespace {

using TetherLibTesting::AttachedInterfaces;
using TetherLibTesting::EntryFields;
using TetherLibTesting::FieldsAtOffsets;

const EntryFields kBoardA{TETHER_KIND_FTDI, "Vodazi Evaluation Board A", "QXB0001A", 0x1011};

class Enumeration : public ::testing::Test {
protected:
    // The entries listed with room for eight.
    std::vector<EntryFields> List(uint32_t expectedStatus = TETHER_STATUS_OK) const
    {
        TetherEnumEntry entries[8] = {};
        uint32_t count = 99;
        EXPECT_EQ(expectedStatus, tether_.DebugEnum(entries, 8, &count));
        std::vector<EntryFields> fields;
        for (uint32_t index = 0; index < count && index < 8; ++index) {
            fields.push_back(FieldsAtOffsets(&entries[index]));
        }
        return fields;
    }

    AttachedInterfaces attached_;
    const TetherLibTesting::Exports tether_;
};

TEST_F(Enumeration, ListsUsbBoardsThenDebugPortsThenBoardsOnTheChip)
{
    const std::string longName = "VODAZI RAZORODI DEBUG PORT (COM12) on the second hub, port four, left side";
    struct Row {
        const char* what;
        std::function<void(AttachedInterfaces&)> setUp;
        std::vector<EntryFields> expected;
    };
    const std::vector<Row> rows = {
        {"the default board: channel B is not listed", [](AttachedInterfaces&) {}, {kBoardA}},
        {"USB boards: the first 8 characters of their serial",
         [](AttachedInterfaces& attached) {
             attached.usb.AddBoard("RZ0012345678");
             attached.usb.AddBoard("RZ07");
         },
         {{TETHER_KIND_USB, "Vodazi USB Razorodi 0", "RZ001234", 0},
          {TETHER_KIND_USB, "Vodazi USB Razorodi 1", "RZ07", 1},
          kBoardA}},
        {"debug ports, the prefix in any case, a long name cut",
         [&longName](AttachedInterfaces& attached) {
             attached.ListSerialPorts({{5, "Vodazi Razorodi Debug Port (COM5)", "sim:"},
                                       {7, "vodazi razorodi debug port (com7)", "sim:"},
                                       {9, "Other Serial Device (COM9)", "sim:"},
                                       {12, longName, "sim:"}});
         },
         {{TETHER_KIND_SERIAL_PORT, "COM5", "Vodazi Razorodi Debug Port (COM5)", 0},
          {TETHER_KIND_SERIAL_PORT, "COM7", "vodazi razorodi debug port (com7)", 0},
          {TETHER_KIND_SERIAL_PORT, "COM12", longName.substr(0, 63), 0},
          kBoardA}},
        {"boards on the chip: busy, a 16-character serial, B twins and foreign ones skipped",
         [](AttachedInterfaces& attached) {
             attached.chip.ClearDevices();
             attached.chip.AddDevice("Foreign Device A", "QXF0001A", 0x3011, true);
             attached.chip.AddDevice("Zudo Probe A", "QXZ0000000000001", 0x2021);
             attached.chip.AddDevice("Zudo Probe B", "QXZ0000000000002", 0x2022);
             attached.chip.AddDevice("Foreign Device A", "QXF0002A", 0x3021);
             attached.chip.AddDevice("USB <-> JTAG/SWD A", "QXU0001A", 0x4011);
         },
         {{TETHER_KIND_FTDI, "--- Device Busy ---", "FF", 0},
          {TETHER_KIND_FTDI, "Zudo Probe A", "QXZ0000000000001", 0x2021},
          {TETHER_KIND_FTDI, "USB <-> JTAG/SWD A", "QXU0001A", 0x4011}}},
        {"all three kinds in stage order",
         [](AttachedInterfaces& attached) {
             attached.chip.ClearDevices();
             attached.chip.AddDevice("Vodazi Development Board A", "QXD0001A", 0x5011);
             attached.ListSerialPorts({{3, "Vodazi Razorodi Debug Port (COM3)", "sim:"}});
             attached.usb.AddBoard("RZ99");
         },
         {{TETHER_KIND_USB, "Vodazi USB Razorodi 0", "RZ99", 0},
          {TETHER_KIND_SERIAL_PORT, "COM3", "Vodazi Razorodi Debug Port (COM3)", 0},
          {TETHER_KIND_FTDI, "Vodazi Development Board A", "QXD0001A", 0x5011}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AttachedInterfaces attached;
        row.setUp(attached);
        EXPECT_EQ(row.expected, List());
    }
}

TEST_F(Enumeration, CountsBeyondTheCapacityAndWritesNothingWithoutAnArray)
{
    attached_.usb.AddBoard("RZ01");
    attached_.usb.AddBoard("RZ02");
    TetherEnumEntry entries[2];
    std::memset(entries, 0xA5, sizeof entries);
    const TetherEnumEntry untouched = entries[1];
    uint32_t count = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.DebugEnum(entries, 1, &count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ((EntryFields{TETHER_KIND_USB, "Vodazi USB Razorodi 0", "RZ01", 0}), FieldsAtOffsets(&entries[0]));
    EXPECT_EQ(0, std::memcmp(&untouched, &entries[1], sizeof untouched));

    count = 0;
    ASSERT_EQ(TETHER_STATUS_OK, tether_.OSALDebugEnum(nullptr, 8, &count));
    EXPECT_EQ(3u, count);
}

TEST_F(Enumeration, OpensEachUsbBoardToListItAndReadsItsSerialTwice)
{
    attached_.usb.AddBoard("RZ0012345678");
    List();
    const std::string open = "InitializeRazorodiDeviceByIndex 6a74 0c51 {CC5D8A93-48F4-40C0-8AA8-832720890812} ";
    const std::vector<std::string> expected = {
        open + "0 0 = 1",
        "RazorodiEndpoint0Transfer 80 06 0303 0409 2 2 = 1",
        "RazorodiEndpoint0Transfer 80 06 0303 0409 26 26 = 1",
        "TerminateRazorodiDevice = 1",
        open + "1 0 = 0",
    };
    EXPECT_EQ(expected, attached_.usb.CallLog());
}

// A failed device list reports no interface at all; the entries written
// before it stay.
TEST_F(Enumeration, AFailedChipListCountsNothing)
{
    attached_.usb.AddBoard("RZ01");
    for (const char* call : {"FT_CreateDeviceInfoList", "FT_GetDeviceInfoList"}) {
        SCOPED_TRACE(call);
        attached_.chip.FailCall(call, 0, 1, FT_IO_ERROR);
        TetherEnumEntry entries[4] = {};
        uint32_t count = 99;
        EXPECT_EQ(TETHER_STATUS_FAILED, tether_.DebugEnum(entries, 4, &count));
        EXPECT_EQ(0u, count);
        EXPECT_EQ("Vodazi USB Razorodi 0", FieldsAtOffsets(&entries[0]).name);
        EXPECT_EQ((std::vector<EntryFields>{{TETHER_KIND_USB, "Vodazi USB Razorodi 0", "RZ01", 0}, kBoardA}),
                  List());
    }
}

TEST_F(Enumeration, SkipsTheStageOfADriverThatDoesNotLoad)
{
    attached_.usb.AddBoard("RZ01");
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "razorodi_usb");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(std::vector<EntryFields>{kBoardA}, List());
    EXPECT_EQ("Failed to load dynamic library: 'razorodi_usb.dll'\n", ::testing::internal::GetCapturedStderr());

    // The chip's driver is loaded quietly.
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "ftd2xx");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ((std::vector<EntryFields>{{TETHER_KIND_USB, "Vodazi USB Razorodi 0", "RZ01", 0}}), List());
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
}

// The USB driver without RazorodiEndpoint0Transfer, found first on the
// library path of a new run of this program.
TEST(EnumerationWithIncompleteUsbDriver, ListsNoUsbBoardAndNamesTheMissingFunction)
{
    QxTesting::ScopedEnvironment environment;
    const char* libraryPath = std::getenv("LD_LIBRARY_PATH");
    environment.Set("LD_LIBRARY_PATH", std::string(RAZORODI_USB_INCOMPLETE_DIR) +
                                           (libraryPath != nullptr ? std::string(":") + libraryPath : ""));
    QxTesting::InFreshProcess([] {
        AttachedInterfaces attached;
        attached.usb.AddBoard("RZ01");
        const TetherLibTesting::Exports tether;
        TetherEnumEntry entries[4] = {};
        uint32_t count = 0;
        ::testing::internal::CaptureStderr();
        const uint32_t status = tether.DebugEnum(entries, 4, &count);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        QxTesting::ChildRequire(status == TETHER_STATUS_OK, "the enumeration succeeds");
        QxTesting::ChildRequire(count == 1 && FieldsAtOffsets(&entries[0]) == kBoardA, "only the board on the chip");
        QxTesting::ChildRequire(errors == "Error while looking up symbol 'RazorodiEndpoint0Transfer'\n",
                                "the missing function named: " + errors);
    });
}

}  // namespace
