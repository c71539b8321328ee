// Serial ports for one test: a pseudo-terminal pair whose slave stands for
// a probe's serial port, and the port listing (QX_TEST_SERIAL_PORTS) that
// names the test's ports.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace QxTesting {

class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        slavePath_ = name;
    }
    ~PtyPair()
    {
        ::close(slave_);
        HangUp();
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // Both ends pass every byte through unchanged and echo nothing.
    void MakeRaw() const
    {
        for (const int end : {master_, slave_}) {
            termios settings{};
            if (::tcgetattr(end, &settings) != 0) {
                throw std::runtime_error("tcgetattr on the pty failed");
            }
            ::cfmakeraw(&settings);
            if (::tcsetattr(end, TCSANOW, &settings) != 0) {
                throw std::runtime_error("tcsetattr on the pty failed");
            }
        }
    }

    // Closes the master, as a probe that goes away: the slave is hung up, a
    // read waiting on it fails with EIO and later reads answer 0 at once
    // (Platform::SerialPort fails both with EIO).
    void HangUp()
    {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    // The bytes the slave has received and nobody has read.
    int QueuedAtSlave() const
    {
        int queued = 0;
        ::ioctl(slave_, FIONREAD, &queued);
        return queued;
    }

    // The bytes as the probe sends them.
    void Send(const std::string& bytes) const
    {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("write to the pty master failed");
        }
    }

    // The slave's line settings as they stand now.
    termios SlaveSettings() const
    {
        termios settings{};
        ::tcgetattr(slave_, &settings);
        return settings;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

struct ListedPort {
    int number;
    std::string friendlyName;
    std::string devicePath;
};

// Lists exactly these ports while it lives.
class ScopedSerialPortList {
public:
    explicit ScopedSerialPortList(const std::vector<ListedPort>& ports)
    {
        std::string lines;
        for (const ListedPort& port : ports) {
            lines += std::to_string(port.number) + "\t" + port.friendlyName + "\t" + port.devicePath + "\n";
        }
        const std::string path = folder_ / "serial_ports.txt";
        WriteFile(path, lines);
        environment_.Set("QX_TEST_SERIAL_PORTS", path);
    }

private:
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
};

}  // namespace QxTesting
