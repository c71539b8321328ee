// A pseudo-terminal pair whose slave stands for a probe's serial port, listed
// under a COM number (QX_TEST_SERIAL_PORTS) while the pair lives: the test
// writes the master as the probe sends, the receiver opens the port by its
// number. Both ends are raw, so that every byte passes unchanged and nothing
// is echoed; both are closed on destruction.
#pragma once

#include <string>

#include "qx_testing/serial_ports.h"

namespace ReceiverTesting {

class ListedPtyPair {
public:
    explicit ListedPtyPair(int number)
        : number_(number), list_({{number, "Probe (COM" + std::to_string(number) + ")", pty_.SlavePath()}})
    {
        pty_.MakeRaw();
    }
    ListedPtyPair(const ListedPtyPair&) = delete;
    ListedPtyPair& operator=(const ListedPtyPair&) = delete;

    int Number() const { return number_; }
    const std::string& SlavePath() const { return pty_.SlavePath(); }

    // The bytes as the probe sends them; waits while the terminal is full.
    void Send(const std::string& bytes) const { pty_.Send(bytes); }
    // The slave's line settings as they stand now.
    termios SlaveSettings() const { return pty_.SlaveSettings(); }
    // The probe goes away: the port's reads fail with EIO.
    void HangUp() { pty_.HangUp(); }
    // The bytes the slave has received and nobody has read.
    int QueuedAtSlave() const { return pty_.QueuedAtSlave(); }

private:
    const int number_;
    QxTesting::PtyPair pty_;
    // Made after the pair, whose slave it lists.
    QxTesting::ScopedSerialPortList list_;
};

}  // namespace ReceiverTesting
