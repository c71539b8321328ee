// The D2XX stand-in as the debug library sees it: its device list and open
// rules, its MPSSE command processor, its log and injected failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ftd2xxTesting.h"
#include "ftd2xx.h"
#include "platform/held_library.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Ftd2xx : public ::testing::Test {
protected:
    template <typename Function>
    Function Bind(const char* name) const
    {
        return library_.Bind<Function>(name);
    }

    FT_HANDLE Open(const char* serial) const
    {
        FT_HANDLE handle = nullptr;
        EXPECT_EQ(FT_OK, Bind<decltype(&FT_OpenEx)>("FT_OpenEx")(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle));
        return handle;
    }

    void Write(FT_HANDLE handle, const Bytes& bytes) const
    {
        uint32_t written = 0;
        ASSERT_EQ(FT_OK, Bind<decltype(&FT_Write)>("FT_Write")(handle, bytes.data(),
                                                               static_cast<uint32_t>(bytes.size()), &written));
        EXPECT_EQ(bytes.size(), written);
    }

    Bytes ReadAll(FT_HANDLE handle) const
    {
        Bytes buffer(256);
        uint32_t received = 0;
        EXPECT_EQ(FT_OK, Bind<decltype(&FT_Read)>("FT_Read")(handle, buffer.data(), 256, &received));
        buffer.resize(received);
        return buffer;
    }

    std::vector<FT_DEVICE_LIST_INFO_NODE> List() const
    {
        uint32_t count = 0;
        EXPECT_EQ(FT_OK, Bind<decltype(&FT_CreateDeviceInfoList)>("FT_CreateDeviceInfoList")(&count));
        std::vector<FT_DEVICE_LIST_INFO_NODE> records(count);
        if (count > 0) {
            EXPECT_EQ(FT_OK, Bind<decltype(&FT_GetDeviceInfoList)>("FT_GetDeviceInfoList")(records.data(), &count));
        }
        return records;
    }

    const Ftd2xxTesting::Controls controls_;
    const Platform::HeldLibrary library_{"ftd2xx", "the D2XX driver's stand-in"};
};

TEST_F(Ftd2xx, ListsItsDevicesAndOpensEachOnce)
{
    controls_.AddDevice("Elsewhere", "QXB0002A", 0x2011, true);
    controls_.AddDevice("Long serial", "QXB0003A45678901extra", 0x3011);
    const FT_HANDLE boardA = Open("QXB0001A");

    const std::vector<FT_DEVICE_LIST_INFO_NODE> records = List();
    ASSERT_EQ(4u, records.size());
    EXPECT_STREQ("Vodazi Evaluation Board A", records[0].Description);
    EXPECT_STREQ("QXB0001A", records[0].SerialNumber);
    EXPECT_EQ(0x1011u, records[0].LocId);
    EXPECT_EQ(FT_FLAGS_OPENED, records[0].Flags);
    EXPECT_EQ(boardA, records[0].ftHandle);
    EXPECT_STREQ("Vodazi Evaluation Board B", records[1].Description);
    EXPECT_EQ(0u, records[1].Flags);
    EXPECT_EQ(FT_FLAGS_OPENED, records[2].Flags);
    EXPECT_EQ("QXB0003A45678901", std::string(records[3].SerialNumber, sizeof records[3].SerialNumber));

    const auto openEx = Bind<decltype(&FT_OpenEx)>("FT_OpenEx");
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(FT_DEVICE_NOT_OPENED, openEx("QXB0001A", FT_OPEN_BY_SERIAL_NUMBER, &handle));
    EXPECT_EQ(FT_DEVICE_NOT_OPENED, openEx("QXB0002A", FT_OPEN_BY_SERIAL_NUMBER, &handle));
    EXPECT_EQ(FT_DEVICE_NOT_FOUND, openEx("QXB9999A", FT_OPEN_BY_SERIAL_NUMBER, &handle));
    EXPECT_EQ(FT_INVALID_PARAMETER, openEx("QXB0001B", 2, &handle));
    EXPECT_EQ(nullptr, handle);
    EXPECT_EQ(FT_OK, openEx("QXB0003A45678901", FT_OPEN_BY_SERIAL_NUMBER, &handle));

    const auto close = Bind<decltype(&FT_Close)>("FT_Close");
    EXPECT_EQ(FT_OK, close(boardA));
    EXPECT_EQ(FT_INVALID_HANDLE, close(boardA));
    EXPECT_NE(nullptr, Open("QXB0001A"));
}

// Each row: the command bytes written, as one write or split after the
// given byte, and what the channel then has to read (board B is wired to no
// part: its bits read 0).
TEST_F(Ftd2xx, RunsMpsseCommandsAndAnswersAnUnknownOne)
{
    struct Row {
        const char* what;
        Bytes written;
        std::size_t splitAfter;  // 0: one write
        Bytes read;
    };
    const std::vector<Row> rows = {
        {"bad command", {0xAA}, 0, {0xFA, 0xAA}},
        {"high pins are not read back", {0x83}, 0, {0xFA, 0x83}},
        {"low pins: the outputs' levels", {0x80, 0xA8, 0xEB, 0x81}, 0, {0xA8}},
        {"divisor, loopback, send at once", {0x86, 0x05, 0x00, 0x85, 0x87}, 0, {}},
        {"bytes out", {0x19, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 4, {}},
        {"bits out, TMS out", {0x1B, 0x07, 0x00, 0x4B, 0x05, 0x1F}, 0, {}},
        {"bytes in", {0x2C, 0x03, 0x00}, 1, {0, 0, 0, 0}},
        {"bits in", {0x2E, 0x02}, 1, {0}},
        {"bytes in and out", {0x39, 0x01, 0x00, 0x12, 0x34}, 3, {0, 0}},
        {"bits in and out, TMS with reading", {0x3B, 0x04, 0x55, 0x6B, 0x02, 0x03}, 0, {0, 0}},
    };
    const FT_HANDLE handle = Open("QXB0001B");
    ASSERT_EQ(FT_OK, Bind<decltype(&FT_SetBitMode)>("FT_SetBitMode")(handle, 0x0B, FT_BITMODE_MPSSE));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.splitAfter == 0) {
            Write(handle, row.written);
        } else {
            Write(handle, Bytes(row.written.begin(), row.written.begin() + row.splitAfter));
            EXPECT_EQ(Bytes{}, ReadAll(handle));
            Write(handle, Bytes(row.written.begin() + row.splitAfter, row.written.end()));
        }
        EXPECT_EQ(row.read, ReadAll(handle));
    }
}

TEST_F(Ftd2xx, DropsWhatWaitsAndTakesNoCommandsOutsideMpsseMode)
{
    const FT_HANDLE handle = Open("QXB0001B");
    Write(handle, {0xAA});
    EXPECT_EQ(Bytes{}, ReadAll(handle));

    const auto setBitMode = Bind<decltype(&FT_SetBitMode)>("FT_SetBitMode");
    ASSERT_EQ(FT_OK, setBitMode(handle, 0x0B, FT_BITMODE_MPSSE));
    Write(handle, {0xAA, 0x2C, 0x00});
    ASSERT_EQ(FT_OK, Bind<decltype(&FT_Purge)>("FT_Purge")(handle, FT_PURGE_RX | FT_PURGE_TX));
    Write(handle, {0x81});
    EXPECT_EQ(Bytes{0x00}, ReadAll(handle));
}

TEST_F(Ftd2xx, LogsEveryCallAndFailsTheCallsATestNames)
{
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("FTD2XX_SIM_LOG", folder / "ftd2xx.log");
    controls_.FailCall("FT_Read", 1, 1, FT_IO_ERROR);

    const FT_HANDLE handle = Open("QXB0001A");
    const auto read = Bind<decltype(&FT_Read)>("FT_Read");
    ASSERT_EQ(FT_OK, Bind<decltype(&FT_SetBitMode)>("FT_SetBitMode")(handle, 0x0B, FT_BITMODE_MPSSE));
    Write(handle, {0xAA});
    uint8_t buffer[4] = {};
    uint32_t received = 7;
    EXPECT_EQ(FT_OK, read(handle, buffer, 1, &received));
    EXPECT_EQ(FT_IO_ERROR, read(handle, buffer, 1, &received));
    EXPECT_EQ(0u, received);
    EXPECT_EQ(FT_OK, read(handle, buffer, 4, &received));
    EXPECT_EQ(1u, received);
    EXPECT_EQ(0xAA, buffer[0]);
    EXPECT_EQ(FT_OK, Bind<decltype(&FT_SetLatencyTimer)>("FT_SetLatencyTimer")(handle, 2));
    EXPECT_EQ(FT_OK, Bind<decltype(&FT_SetBaudRate)>("FT_SetBaudRate")(handle, 9600));
    EXPECT_EQ(FT_OK, Bind<decltype(&FT_Close)>("FT_Close")(handle));

    const std::vector<std::string> expected = {
        "FT_OpenEx QXB0001A 1 = 0", "FT_SetBitMode 0b 2 = 0", "FT_Write aa = 0",
        "FT_Read 1 1 = 0",          "FT_Read 1 0 = 4",        "FT_Read 4 1 = 0",
        "FT_SetLatencyTimer 2 = 0", "FT_SetBaudRate 9600 = 0", "FT_Close = 0",
    };
    EXPECT_EQ(expected, controls_.CallLog());
    std::string file;
    for (const std::string& line : expected) {
        file += line + "\n";
    }
    EXPECT_EQ(file, QxTesting::ReadFile(folder / "ftd2xx.log"));
    controls_.ClearCallLog();
    EXPECT_TRUE(controls_.CallLog().empty());
}

}  // namespace
