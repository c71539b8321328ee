// The collector against a peer this package did not write: socat joins two
// pseudo-terminals, the collector records one while cat writes a fixture
// into the other, and stty reads the line settings of the recorded one.
#include "uart_data_collector.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "qx_testing/eventually.h"
#include "qx_testing/run_program.h"
#include "qx_testing/serial_ports.h"
#include "serline_fixture.h"

// POSIX leaves this declaration to the program; posix_spawnp hands the list to socat, which so
// runs in the test's own environment.
extern char** environ;

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {
namespace {

using SerlineTesting::CollectorTest;
using SerlineTesting::kManualPrescaler;
using SerlineTesting::kTraceClock;

constexpr int kPort = 6;

// socat between two raw pseudo-terminals whose slaves the links a and b
// name, ended when the object goes.
class SocatPair {
public:
    SocatPair(const std::string& a, const std::string& b, const std::string& logFile)
    {
        // The child's descriptor 2 opens onto the log file, so that socat's messages can be
        // printed when a later check fails.
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string first = "pty,raw,echo=0,link=" + a;
        const std::string second = "pty,raw,echo=0,link=" + b;
        const char* arguments[] = {"socat", "-d", "-d", first.c_str(), second.c_str(), nullptr};
        // The call returns an error number rather than setting errno, and does not wait for socat
        // to create its links.
        spawned_ = ::posix_spawnp(&pid_, "socat", &actions, nullptr, const_cast<char* const*>(arguments), environ) == 0;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~SocatPair()
    {
        // Without this guard pid_ could still be -1, and kill with -1 signals every process the
        // user may signal.
        if (spawned_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    SocatPair(const SocatPair&) = delete;
    SocatPair& operator=(const SocatPair&) = delete;

    bool Spawned() const { return spawned_; }

private:
    pid_t pid_ = -1;
    bool spawned_ = false;
};

// Whole words are compared because "-echo" as plain text would also be found inside "-echoe" or
// "-echonl".
std::set<std::string> Words(const std::string& text)
{
    std::string spaced = text;
    for (char& character : spaced) {
        if (character == ';') {
            character = ' ';
        }
    }
    std::istringstream words(spaced);
    return std::set<std::string>(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
}

TEST_F(CollectorTest, WhatCatWritesThroughSocatIsRecordedByteForByte)
{
    const std::string a = folder / "a";
    const std::string b = folder / "b";
    // Declared before the collector, so it is destroyed after it: both ends still exist while the
    // collector purges and restores its port.
    SocatPair socat(a, b, folder / "socat.log");
    ASSERT_TRUE(socat.Spawned());
    ASSERT_TRUE(QxTesting::Eventually([&] { return std::filesystem::exists(a) && std::filesystem::exists(b); }))
        << QxTesting::ReadFile(folder / "socat.log");
    QxTesting::ScopedSerialPortList list({{kPort, "Probe (COM6)", b}});

    // The bytes cover the whole range, so they include carriage returns and flow-control
    // characters that a line not set raw would alter or swallow.
    std::mt19937 generator(6);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string fixture(64 * 1024, '\0');
    for (char& value : fixture) {
        value = static_cast<char>(byte(generator));
    }
    const std::string fixtureFile = folder / "fixture.bin";
    QxTesting::WriteFile(fixtureFile, fixture);

    {
        uint32_t prescaler = kManualPrescaler;
        UARTDataCollector collector(kPort, kTraceClock, false, prescaler, traceFile, false);
        // From here to the join the checks are EXPECT, not ASSERT: returning early would destroy a
        // joinable thread, which ends the program.
        std::thread copier([&] { collector.Run(); });

        // The settings belong to the terminal, so a second open sees them, but only until the
        // collector's destructor restores the old ones.
        const QxTesting::ProgramRun stty = QxTesting::RunProgram("stty -F '" + b + "' -a");
        EXPECT_EQ(stty.exitStatus, 0) << stty.errors;
        EXPECT_NE(stty.output.find("speed 2000000 baud"), std::string::npos) << stty.output;
        const std::set<std::string> settings = Words(stty.output);
        for (const char* setting : {"cs8", "-parenb", "-cstopb", "-crtscts", "-ixon", "-icanon", "-echo"}) {
            EXPECT_EQ(settings.count(setting), 1u) << setting << " in " << stty.output;
        }

        const QxTesting::ProgramRun cat = QxTesting::RunProgram("(cat '" + fixtureFile + "' > '" + a + "')");
        EXPECT_EQ(cat.exitStatus, 0) << cat.errors;
        // cat can end while bytes are still under way, and Run does not drain after Stop here. The
        // size can be polled because WriteToFile flushes each block.
        EXPECT_TRUE(QxTesting::Eventually(
            [&] { return QxTesting::ReadFile(traceFile).size() >= fixture.size(); }, std::chrono::seconds(30)))
            << QxTesting::ReadFile(traceFile).size() << " bytes recorded; socat: " << QxTesting::ReadFile(folder / "socat.log");
        collector.Stop();
        copier.join();
    }
    // Runs after the collector has closed the file; it also catches surplus bytes, which the size
    // check above lets through.
    const QxTesting::ProgramRun cmp = QxTesting::RunProgram("cmp '" + traceFile + "' '" + fixtureFile + "'");
    EXPECT_EQ(cmp.exitStatus, 0) << cmp.output;
}

}  // namespace
}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
