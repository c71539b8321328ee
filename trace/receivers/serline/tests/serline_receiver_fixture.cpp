/*
 * Surrounds a receiver with files the test controls: environment variables name a board file and a
 * device file, and the helpers rewrite or redirect them. SetUp leaves a combination that allows an
 * allocation, and a test changes it before the receiver reads it. Allocation results and log
 * records come back as plain text for comparison.
 */
#include "serline_receiver_fixture.h"

#include <cstdio>
#include <filesystem>

#include "device_ids.h"
#include "serline_fixture.h"

namespace SerlineTesting {

using Qx::Kel::Trace::SerlineRcvr::Receiver;

const char* const kSwdBoard = "$ pylnxx\n$ swd\n swd_debug=enabled\n swo_data=tdo_pin\n";

void SerlineReceiver::SetUp()
{
    SerlineDriver::SetUp();
    boardFile_ = folder_ / "board.txt";
    environment_.Set("CHIPIDLOOKUP_DATABASE", folder_ / "devices.txt");
    Board(kSwdBoard);
    Device(Qx::Kel::Trace::SerlineRcvr::kFernhiJtagId1);
    std::filesystem::create_directories(folder_ / "trace/data");
}

void SerlineReceiver::Board(const std::string& text)
{
    // The variable is set again at each call because BoardFixture may have pointed it elsewhere.
    QxTesting::WriteFile(boardFile_, text);
    environment_.Set("PROBECAPS4_BOARD_FILE", boardFile_);
}

void SerlineReceiver::BoardFixture(const std::string& name)
{
    environment_.Set("PROBECAPS4_BOARD_FILE", std::string(SERLINE_TEST_DATA) + "/" + name);
}

void SerlineReceiver::Device(uint32_t identification)
{
    char text[40];
    // Zero-padded to eight digits, so 0x0BADF00D keeps its leading zero; the text takes 27 of the
    // 40 bytes with its terminator.
    std::snprintf(text, sizeof text, "identification 0x%08X\n", identification);
    QxTesting::WriteFile(folder_ / "devices.txt", text);
}

std::unique_ptr<Receiver> SerlineReceiver::MakeReceiver()
{
    return std::make_unique<Receiver>();
}

std::string SerlineReceiver::Allocate(Receiver& receiver, const char* cpu)
{
    // A null driver without an exception fails here, so it cannot pass as success through the
    // empty text.
    return ThrownText([&] { EXPECT_NE(receiver.AllocateChannel(cpu, &transmitter_, kChannel, 0), nullptr); });
}

std::vector<std::string> SerlineReceiver::ReceiverRecords() const
{
    std::vector<std::string> records;
    for (const std::string& message : log_->Messages()) {
        if (message.find(" SerlineRcvr_Receiver: ") != std::string::npos) {
            records.push_back(message);
        }
    }
    return records;
}

}  // namespace SerlineTesting
