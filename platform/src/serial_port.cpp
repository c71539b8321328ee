/*
 * Lists the serial ports and drives one of them for reading, through termios2 ioctls on its tty or
 * through a simulation with no device behind it. Open looks the number up in a fresh list and sets
 * either fd_ or, for a path starting with "sim:", simulated_; the operations on an open port look
 * at simulated_ first and otherwise work on fd_. They return 0 or an errno value and hand results
 * back through reference parameters. Open also keeps the line settings it found, which Restore
 * writes back; Restore has to come before Close, which drops them.
 */
#include "platform/serial_port.h"

#include <asm/termbits.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <map>
#include <sstream>
#include <thread>

#include "platform/environment.h"

namespace Platform {

namespace {

constexpr const char* kTestListVariable = "QX_TEST_SERIAL_PORTS";
constexpr const char* kSimulatedPrefix = "sim:";
// The closing "/" matters: tty names are appended directly.
constexpr const char* kTtyClass = "/sys/class/tty/";
// The wait of a read for its first byte, in tenths of a second.
constexpr unsigned char kReadWaitTenths = 1;

// The first line of a sysfs attribute, "" when there is none.
std::string ReadAttribute(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    // A file that cannot be opened leaves the line empty, so a missing attribute and an empty one
    // look alike to UsbName.
    std::getline(file, line);
    return line;
}

// The USB interface string of a tty, else the product string of its USB
// device; "" when the tty is no USB device. ttyACM's device is the USB
// interface; ttyUSB's is the port below it.
std::string UsbName(const std::string& ttyName)
{
    const std::string device = kTtyClass + ttyName + "/device";
    // "device" is a symbolic link, so ".." climbs from the device it leads to, not from the class
    // folder. For ttyACM the interface and product strings are at "/interface" and "/../product";
    // for ttyUSB, one level lower, at "/../interface" and "/../../product".
    for (const char* attribute : {"/interface", "/../interface", "/../product", "/../../product"}) {
        const std::string name = ReadAttribute(device + attribute);
        if (!name.empty()) {
            return name;
        }
    }
    return "";
}

// Each line holds number, friendly name and device path, parted by tabs; the path takes the rest
// of the line. Lines that lack a field are skipped.
std::vector<SerialPortEntry> ListFromFile(const std::string& path)
{
    std::vector<SerialPortEntry> ports;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string number;
        SerialPortEntry entry;
        if (std::getline(fields, number, '\t') && std::getline(fields, entry.friendlyName, '\t') &&
            std::getline(fields, entry.devicePath)) {
            char* end = nullptr;
            entry.number = static_cast<int>(std::strtol(number.c_str(), &end, 10));
            // Refuses a field without digits and one with text after them, such as "7a".
            if (end != number.c_str() && *end == '\0') {
                ports.push_back(entry);
            }
        }
    }
    return ports;
}

std::vector<SerialPortEntry> ListFromSysfs()
{
    std::vector<SerialPortEntry> ports;
    DIR* directory = ::opendir(kTtyClass);
    if (directory == nullptr) {
        return ports;
    }
    while (const dirent* item = ::readdir(directory)) {
        const std::string name = item->d_name;
        int offset = 0;
        std::string digits;
        if (name.rfind("ttyACM", 0) == 0) {
            // ttyACM0 becomes port 1 and ttyUSB0 port 101, so the two kinds do not share numbers
            // as long as ttyACM stays below 100.
            offset = 1;
            digits = name.substr(6);
        } else if (name.rfind("ttyUSB", 0) == 0) {
            offset = 101;
            digits = name.substr(6);
        }
        // Other ttys left digits empty and are passed over here, together with names that carry
        // more than a number after the prefix.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string usbName = UsbName(name);
        // Without a USB name there would be nothing to show before "(COM1)", so such a tty is not
        // listed.
        if (usbName.empty()) {
            continue;
        }
        SerialPortEntry entry;
        entry.number = std::atoi(digits.c_str()) + offset;
        entry.friendlyName = usbName + " (COM" + std::to_string(entry.number) + ")";
        entry.devicePath = "/dev/" + name;
        ports.push_back(entry);
    }
    ::closedir(directory);
    return ports;
}

struct StandardRate {
    uint32_t rate;
    tcflag_t code;
};

// The rates that have a code of their own; tools that read the line settings
// (stty) show those, and "other rate" for any other.
constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// 115200 gives B115200. A rate outside the table, such as 250000, gives BOTHER, which tells the
// kernel to take the number from c_ispeed and c_ospeed.
tcflag_t RateCode(uint32_t rate)
{
    for (const StandardRate& standard : kStandardRates) {
        if (standard.rate == rate) {
            return standard.code;
        }
    }
    return BOTHER;
}

int LastError()
{
    // Callers take 0 for success, so a failure that left errno at 0 becomes EIO.
    return errno != 0 ? errno : EIO;
}

}  // namespace

// A port that delivers no bytes, remembers its rate, and fails chosen calls from a chosen use on.
struct SerialPort::Simulated {
    // The highest rate the port takes on; 0 sets no limit.
    uint32_t maxBaud = 0;
    uint32_t baud = 9600;
    // The use of each failing call from which on it fails, and the uses so
    // far.
    std::map<std::string, unsigned long> failingFrom;
    std::map<std::string, unsigned long> uses;

    // Counts one use of the call.
    bool Fails(const char* call)
    {
        const auto failing = failingFrom.find(call);
        // With "read@3" the first two reads succeed and the third and all later ones fail. Uses
        // are counted only for calls that have a failure set.
        return failing != failingFrom.end() && ++uses[call] >= failing->second;
    }

    // "<call>" or "<call>@<n>".
    void AddFailure(const std::string& option)
    {
        // Without "@", npos as the length takes the whole option as the call's name, and the call
        // fails from its first use.
        const std::string::size_type at = option.find('@');
        failingFrom[option.substr(0, at)] =
            at == std::string::npos ? 1 : std::strtoul(option.c_str() + at + 1, nullptr, 10);
    }
};

std::vector<SerialPortEntry> ListSerialPorts()
{
    const std::optional<std::string> testList = GetEnvironmentVariable(kTestListVariable);
    std::vector<SerialPortEntry> ports =
        testList && !testList->empty() ? ListFromFile(*testList) : ListFromSysfs();
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; });
    return ports;
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    if (IsOpen()) {
        // Must run before Close, which clears the saved settings. A destructor can report nothing,
        // so both results are dropped.
        Restore();
        Close();
    }
}

bool SerialPort::IsOpen() const
{
    return fd_ >= 0 || simulated_ != nullptr;
}

int SerialPort::Open(int number)
{
    if (IsOpen()) {
        return EBUSY;
    }
    // The list is made anew for each call, so a device plugged in since the last listing is found.
    const std::vector<SerialPortEntry> ports = ListSerialPorts();
    const auto port = std::find_if(ports.begin(), ports.end(),
                                   [number](const SerialPortEntry& entry) { return entry.number == number; });
    if (port == ports.end()) {
        return ENOENT;
    }
    if (port->devicePath.rfind(kSimulatedPrefix, 0) == 0) {
        auto simulated = std::make_unique<Simulated>();
        // For example "sim:max-baud=9600,fail=read@3". Options of another form are ignored.
        std::istringstream options(port->devicePath.substr(std::strlen(kSimulatedPrefix)));
        std::string option;
        while (std::getline(options, option, ',')) {
            if (option.rfind("max-baud=", 0) == 0) {
                simulated->maxBaud = static_cast<uint32_t>(std::strtoul(option.c_str() + 9, nullptr, 10));
            } else if (option.rfind("fail=", 0) == 0) {
                simulated->AddFailure(option.substr(5));
            }
        }
        // Asked once all options are read. On failure the object is dropped and the port stays
        // closed.
        if (simulated->Fails("open")) {
            return EIO;
        }
        simulated_ = std::move(simulated);
        return 0;
    }
    // Not blocking for the carrier while it opens; reads wait as the line
    // settings say.
    const int fd = ::open(port->devicePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return LastError();
    }
    termios2 settings{};
    // F_SETFL with 0 clears O_NONBLOCK again, so that reads follow VMIN and VTIME; the access mode
    // is not changed by it.
    if (::ioctl(fd, TCGETS2, &settings) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        // Taken before close, which may change errno.
        const int error = LastError();
        ::close(fd);
        return error;
    }
    // Kept as plain bytes. fd_ is set last, so a failed Open leaves the port closed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&settings);
    savedSettings_.assign(bytes, bytes + sizeof settings);
    fd_ = fd;
    return 0;
}

int SerialPort::SetReadTimeouts()
{
    if (simulated_) {
        return simulated_->Fails("timeouts") ? EIO : 0;
    }
    termios2 settings{};
    if (::ioctl(fd_, TCGETS2, &settings) != 0) {
        return LastError();
    }
    // With VMIN 0 and VTIME 1 a read returns once a byte is there, or with nothing after a tenth
    // of a second.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = kReadWaitTenths;
    return ::ioctl(fd_, TCSETS2, &settings) == 0 ? 0 : LastError();
}

int SerialPort::GetBaudRate(uint32_t& rate)
{
    if (simulated_) {
        if (simulated_->Fails("get")) {
            return EIO;
        }
        rate = simulated_->baud;
        return 0;
    }
    termios2 settings{};
    if (::ioctl(fd_, TCGETS2, &settings) != 0) {
        return LastError();
    }
    // c_ispeed holds the rate as a number, so no code has to be translated back.
    rate = settings.c_ispeed;
    return 0;
}

int SerialPort::SetRawLine(uint32_t rate)
{
    if (simulated_) {
        if (simulated_->Fails("set")) {
            return EIO;
        }
        // Asking for 115200 with a maximum of 9600 succeeds but sets 9600; the caller learns this
        // from GetBaudRate.
        simulated_->baud = simulated_->maxBaud != 0 ? std::min(rate, simulated_->maxBaud) : rate;
        return 0;
    }
    termios2 settings{};
    if (::ioctl(fd_, TCGETS2, &settings) != 0) {
        return LastError();
    }
    // Lets each byte through unchanged: no newline translation, no stripping of the eighth bit,
    // and no XON/XOFF, which would swallow two byte values.
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                               IXOFF | IXANY | INPCK);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ICANON must be off, or reads would wait for whole lines and VMIN and VTIME would have no
    // effect.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The size and rate fields are cleared first, since codes ORed onto the old bits would give a
    // mixture.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    const tcflag_t code = RateCode(rate);
    // Eight data bits, with no parity and one stop bit from the clearing above; CLOCAL ignores the
    // modem lines. The shifted code sets the input rate to the same value as the output rate.
    settings.c_cflag |= CS8 | CREAD | CLOCAL | code | (code << IBSHIFT);
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = kReadWaitTenths;
    return ::ioctl(fd_, TCSETS2, &settings) == 0 ? 0 : LastError();
}

int SerialPort::Purge()
{
    if (simulated_) {
        return simulated_->Fails("purge") ? EIO : 0;
    }
    // Discards received bytes not yet read as well as written bytes not yet sent.
    return ::ioctl(fd_, TCFLSH, TCIOFLUSH) == 0 ? 0 : LastError();
}

int SerialPort::QueuedBytes(uint32_t& count)
{
    if (simulated_) {
        if (simulated_->Fails("queue")) {
            return EIO;
        }
        count = 0;
        return 0;
    }
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0) {
        return LastError();
    }
    count = static_cast<uint32_t>(queued);
    return 0;
}

// A return of 0 with received at 0 means the line was quiet for the wait, not that it ended; a
// hang-up is reported as EIO. A read may bring fewer bytes than size.
int SerialPort::Read(void* buffer, std::size_t size, std::size_t& received)
{
    received = 0;
    if (simulated_) {
        if (simulated_->Fails("read")) {
            return EIO;
        }
        // Takes the 100 ms of a quiet line, so that a caller's read loop does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * kReadWaitTenths));
        return 0;
    }
    if (!IsOpen()) {
        return EBADF;
    }
    // The wait is poll's: a terminal whose device went away (a probe
    // unplugged, a pseudo-terminal's master closed) is hung up, and its reads
    // answer 0 at once from then on, which the line's own wait cannot tell
    // from a quiet line; poll says POLLHUP or POLLERR.
    pollfd ready{fd_, POLLIN, 0};
    int events;
    do {
        // After an interruption the wait starts over with its full 100 ms.
        events = ::poll(&ready, 1, 100 * kReadWaitTenths);
    } while (events < 0 && errno == EINTR);
    if (events < 0) {
        return LastError();
    }
    if (events == 0) {
        return 0;
    }
    if ((ready.revents & POLLNVAL) != 0) {
        return EBADF;
    }
    const bool hungUp = (ready.revents & (POLLHUP | POLLERR)) != 0;
    if ((ready.revents & POLLIN) == 0) {
        return hungUp ? EIO : 0;
    }
    ssize_t count;
    do {
        count = ::read(fd_, buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return LastError();
    }
    // Bytes the terminal still holds are read first; nothing beside a
    // hang-up is the end.
    if (count == 0 && hungUp) {
        return EIO;
    }
    received = static_cast<std::size_t>(count);
    return 0;
}

int SerialPort::ReadQueued(void* buffer, std::size_t size, std::size_t& received)
{
    received = 0;
    if (simulated_) {
        // Counts as a use of "read", the same counter that Read advances.
        return simulated_->Fails("read") ? EIO : 0;
    }
    uint32_t queued = 0;
    const int result = QueuedBytes(queued);
    // An empty queue ends here with 0 and nothing received, without the wait Read would make.
    if (result != 0 || queued == 0) {
        return result;
    }
    // The bytes are there, so the read returns at once whatever the wait.
    return Read(buffer, std::min<std::size_t>(size, queued), received);
}

int SerialPort::SendBreak()
{
    if (simulated_) {
        return simulated_->Fails("break") ? EIO : 0;
    }
    return ::ioctl(fd_, TCSBRK, 0) == 0 ? 0 : LastError();
}

int SerialPort::Restore()
{
    if (simulated_) {
        return simulated_->Fails("restore") ? EIO : 0;
    }
    // The saved bytes are there only between a successful Open and Close, so a closed port gives
    // EBADF.
    if (fd_ < 0 || savedSettings_.size() != sizeof(termios2)) {
        return EBADF;
    }
    termios2 settings{};
    std::memcpy(&settings, savedSettings_.data(), sizeof settings);
    return ::ioctl(fd_, TCSETS2, &settings) == 0 ? 0 : LastError();
}

int SerialPort::Close()
{
    if (simulated_) {
        simulated_.reset();
        return 0;
    }
    if (fd_ < 0) {
        return EBADF;
    }
    const int result = ::close(fd_) == 0 ? 0 : LastError();
    // Forgotten even when close reports an error: Linux has released the descriptor by then, and a
    // second close could hit one opened since.
    fd_ = -1;
    savedSettings_.clear();
    return result;
}

}  // namespace Platform
