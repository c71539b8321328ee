/*
 * Collects samples in one pending row and formats finished rows into a 64 KiB buffer in front of
 * the current file. A sample callback first writes the pending row if its time stamp is a new one,
 * then stores its own values, so a row goes out only once a later callback brings another time.
 * Configure belongs before the first sample, because it writes the first file's header and sets
 * the size of the ring. Counting rows triggers the change of file, and the destructor closes the
 * last file before it renames the ring.
 */
#include "data_stream_csv.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "console_output.h"
#include "jm_exception.h"
#include "platform/filesystem.h"

namespace Joulemark {

namespace {

// The writer's own buffer, written to the file whenever a piece might not
// fit: a row is a few hundred bytes at most.
constexpr std::size_t kBufferBytes = 64 * 1024;
// The most a number takes: a double in fixed notation with its decimals
// (309 digits, a sign, a point) or a 64-bit integer.
constexpr std::size_t kNumberBytes = 330;

// Has no line end, unlike the two state headers, because in mode 2 a comma and a state header
// follow on the same line.
constexpr char kEnergyHeader[] = "Time(ms),Voltage(mV),Current(nA),Energy(uJ)";
constexpr char kPcStateHeader[] = "PC,State\n";
constexpr char kDigitalWordHeader[] =
    "PRCM,OBSSIG0-3,RF_CORE_STATE,MCU_PD,MCU_VD,C3PO,AUX_PO,AUX,AON,INTERRUPT,PC,PC_ERR,WARM_RESET,"
    "SLEEP/DEEPSLEEP,OBSSIG4-6\n";

constexpr uint32_t kEnergyOnly = 0;
constexpr uint32_t kEnergyAndState = 2;
constexpr uint32_t kPcAndStateFormat = 0;
constexpr uint32_t kDigitalWordFormat = 1;
constexpr uint32_t kLowPowerRadio = 1;

// Gives an empty string if the conversion fails. The buffer is ample: the largest double with six
// decimals takes 309 digits, a sign, a point and 6 more, 317 characters.
std::string Fixed(double value, int decimals)
{
    char text[kNumberBytes];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string();
}

std::string TemporaryName(const std::string& name)
{
    return name + ".tmp";
}

void Move(const std::string& from, const std::string& to)
{
    // A file that cannot be moved keeps its old name; nothing is told.
    std::rename(from.c_str(), to.c_str());
}

}  // namespace

DataStreamCSV::DataStreamCSV(const std::string& outputFile, uint32_t mode, uint32_t duration, uint8_t saveAll,
                             uint32_t linesPerFile)
    : mode_(mode), duration_(duration), saveAll_(saveAll), linesPerFile_(linesPerFile),
      buffer_(std::make_unique<char[]>(kBufferBytes))
{
    // The ring's names come from the file's own name: a full stop in a
    // folder's name is no extension.
    const std::size_t nameStart = outputFile.find_last_of(Platform::kPathSeparator) + 1;
    // Without a separator in the name, find_last_of gives npos, and adding 1 wraps it to 0, so the
    // search starts at the first character.
    const std::size_t dot = outputFile.find('.', nameStart);
    baseName_ = outputFile.substr(0, dot);
    if (dot != std::string::npos) {
        // The extension ends at the next full stop: "a.b.csv" gives the base "a" and the extension
        // "b". With no further one, npos as the length takes the rest.
        const std::size_t nextDot = outputFile.find('.', dot + 1);
        fileExtension_ = outputFile.substr(dot + 1, nextDot == std::string::npos ? nextDot : nextDot - dot - 1);
    }
    OpenFile(outputFile);
    if (file_ == nullptr) {
        throw JMException("Failed to open output file " + outputFile);
    }
}

DataStreamCSV::~DataStreamCSV()
{
    try {
        if (mode_ == kEnergyOnly || mode_ == kEnergyAndState) {
            PrintLine(ProgressText());
        }
        // Closing comes before the renames, so that the rows still in the buffer reach the newest
        // file under the name it was opened with.
        CloseFile();
        // A ring that never wrapped is already in time order. So is a wrapped one whose index
        // equals extraFiles_: the plain name is next in turn and therefore oldest, and the
        // numbered files follow it by age.
        if (wrapped_ && fileIndex_ != extraFiles_) {
            PutFilesInTimeOrder();
        }
    } catch (...) {
        // Nothing leaves the sink's destructor; the files stay as they are.
    }
}

void DataStreamCSV::OnEnergySample(double time, double voltage, double current, double energy)
{
    // Has to run before the fields below are overwritten, since WriteRow takes the previous time
    // stamp's values from them.
    WritePendingRowIfTimeDiffers(time);
    ++sampleCount_;
    time_ = time;
    voltage_ = voltage;
    current_ = current;
    // The energy arrives in tenths of a microjoule and replaces the earlier value, so it is taken
    // as a running total and not summed here.
    energy_ = energy / 10.0;
    // Nanoamperes to milliamperes: 1,200,000 nA becomes 1.2 mA for the statistics, while the row
    // keeps nA.
    const double milliamperes = current / 1000000.0;
    currentSum_ += milliamperes;
    averageCurrent_ = currentSum_ / static_cast<double>(sampleCount_);
    if (milliamperes < minCurrent_) {
        minCurrent_ = milliamperes;
    }
    if (milliamperes > maxCurrent_) {
        maxCurrent_ = milliamperes;
    }
}

// A bare PC counts as state 1, which WriteStatePart writes as "Active mode".
void DataStreamCSV::OnPc(double time, uint32_t pc)
{
    OnPcState(time, pc, 1);
}

void DataStreamCSV::OnPcState(double time, uint32_t pc, uint32_t state)
{
    // The state goes into the upper 32 bits and the PC into the lower, as WriteStatePart splits
    // them again: state 3 and PC 0x1000 give 0x0000000300001000. The state is widened first
    // because shifting a 32-bit value by 32 is undefined.
    OnDigitalWord(time, (uint64_t{state} << 32) | pc);
}

void DataStreamCSV::OnDigitalWord(double time, uint64_t word)
{
    WritePendingRowIfTimeDiffers(time);
    time_ = time;
    stateWord_ = word;
}

// The marker line goes straight into the buffer, ahead of the row still pending, and does not
// count towards linesInFile_. A limit of 50 gives "OVERCURRENT (50mA)!!!", and 0 leaves the
// bracket out.
void DataStreamCSV::OnOverCurrent(uint32_t limit)
{
    std::string text = "OVERCURRENT";
    if (limit != 0) {
        text += " (" + std::to_string(limit) + "mA)";
    }
    text += "!!!";
    Append("0,0,0,0,");
    Append(text.c_str());
    Append("\n");
    PrintLine(text);
}

void DataStreamCSV::OnBadData()
{
    Append("0,0,0,0,BAD DATA!!!\n");
    PrintLine("BAD DATA detected");
}

void DataStreamCSV::Configure(uint32_t technology, uint32_t stateFormat)
{
    technology_ = technology;
    stateFormat_ = stateFormat;
    WriteHeader();
    // When all is to be saved, extraFiles_ keeps its initial 0xFFFFFFFF, which the file index does
    // not reach in practice, so no file is reused. Otherwise the ring has 5 files, or 16 for
    // technology 1, counting the one with the plain name.
    if (saveAll_ == 0) {
        extraFiles_ = technology == kLowPowerRadio ? 15 : 4;
    }
}

void DataStreamCSV::OnTriggerOff(double time)
{
    // Stricter than WritePendingRowIfTimeDiffers: the row must also hold a voltage, which WriteRow
    // resets to -1.0, so a row without an energy sample is not written here.
    if (time_ != -1.0 && time_ != time && voltage_ != -1.0) {
        WriteRow();
    }
    time_ = time;
    if (fixedNotation_) {
        AppendFixed(time, 4);
    } else {
        AppendDefault(time);
    }
    Append(",0,0,0,HW TRIGGER OFF\n");
}

void DataStreamCSV::WritePendingRowIfTimeDiffers(double time)
{
    // The comparison is exact, so samples share a row only if their time values are identical.
    // Times 1.0, 1.0 and 2.0 give one row for 1.0, written when 2.0 arrives.
    if (time_ != -1.0 && time_ != time) {
        WriteRow();
    }
}

void DataStreamCSV::WriteRow()
{
    // The count starts at 1 for the header, and the row that reaches the limit goes into the next
    // file uncounted. With a limit of 4, the first file gets 2 rows and later ones 3.
    if (++linesInFile_ == linesPerFile_) {
        ChangeFile();
    }
    if (mode_ == kEnergyOnly || mode_ == kEnergyAndState) {
        AppendFixed(time_, 4);
        Append(",");
        AppendFixed(voltage_, 4);
        Append(",");
        AppendFixed(current_, 4);
        Append(",");
        AppendFixed(energy_, 4);
        if (mode_ == kEnergyOnly) {
            Append("\n");
        } else {
            Append(",");
            WriteStatePart();
        }
        // Without a duration, progress is shown at whole seconds: a row at 3000.0 ms prints it,
        // one at 3000.5 does not.
        if (duration_ == 0 && std::fmod(time_, 1000.0) == 0.0) {
            PrintText(ProgressText());
        }
    } else {
        WriteStatePart();
    }
    // The time and the energy are not reset: the callback sets the time next, and the energy stays
    // as the last total. A mode 2 row without an energy sample therefore shows -1.0000 for voltage
    // and current beside that total.
    fixedNotation_ = true;
    voltage_ = -1.0;
    current_ = -1.0;
    stateWord_ = ~uint64_t{0};
}

void DataStreamCSV::ChangeFile()
{
    CloseFile();
    std::string next;
    // fileIndex_ is the number of the file to write next, and extraFiles_ stands for the plain
    // name. With 4 extra files the order is plain, 0, 1, 2, 3, then plain again, and each
    // reopening truncates the oldest rows away.
    if (fileIndex_ != extraFiles_) {
        next = RingName(fileIndex_);
        ++fileIndex_;
    } else {
        fileIndex_ = 0;
        wrapped_ = true;
        next = RingName();
    }
    // A ring file that cannot be opened loses its rows without a word.
    OpenFile(next);
    linesInFile_ = 1;
    WriteHeader();
}

void DataStreamCSV::WriteHeader()
{
    if (mode_ == kEnergyOnly) {
        Append(kEnergyHeader);
        Append("\n");
        return;
    }
    if (mode_ == kEnergyAndState) {
        Append(kEnergyHeader);
        Append(",");
    }
    if (stateFormat_ == kPcAndStateFormat) {
        Append(kPcStateHeader);
    } else if (stateFormat_ == kDigitalWordFormat) {
        Append(kDigitalWordHeader);
    }
}

void DataStreamCSV::WriteStatePart()
{
    if (stateFormat_ == kPcAndStateFormat) {
        Append("0x");
        AppendNumber(static_cast<uint32_t>(stateWord_), 16);
        // A row that got no state still has all ones here, so it falls to the default and reads
        // "0xffffffff,Invalid record".
        switch (static_cast<uint32_t>(stateWord_ >> 32)) {
        case 1:
            Append(",Active mode\n");
            break;
        case 3:
            Append(",Low power mode\n");
            break;
        default:
            Append(",Invalid record\n");
            break;
        }
    } else if (stateFormat_ == kDigitalWordFormat) {
        WriteDigitalWordFields(stateWord_);
    }
}

void DataStreamCSV::WriteDigitalWordFields(uint64_t w)
{
    // The PC is put together from three pieces: bits 55-56 go to 28-29, bit 54 to 24, and bits
    // 36-53 to 1-18. With bit 54 set and 0x10 in the lowest piece, the result is 0x1000020.
    const uint32_t pc = static_cast<uint32_t>((((w >> 55) & 0x3) << 28) | (((w >> 54) & 0x1) << 24) |
                                              (((w >> 36) & 0x3FFFF) << 1));
    const uint64_t fields[] = {
        w & 0xFF,           (w >> 8) & 0xF,  (w >> 12) & 0xF,  (w >> 16) & 0x1F, (w >> 21) & 0x3,
        (w >> 23) & 0x1,    (w >> 24) & 0x3, (w >> 26) & 0x3,  (w >> 28) & 0x3,
        (w >> 30) & 0x2F,  // the mask leaves bit 34 out
    };
    // The ten fields, the PC and the four after it follow the columns of kDigitalWordHeader, so
    // the two have to change together.
    for (uint64_t field : fields) {
        AppendNumber(field);
        Append(",");
    }
    Append("0x");
    AppendNumber(pc, 16);
    for (uint64_t field : {(w >> 57) & 0x1, (w >> 58) & 0x1, (w >> 59) & 0x3, (w >> 61) & 0x7}) {
        Append(",");
        AppendNumber(field);
    }
    Append("\n");
}

std::string DataStreamCSV::ProgressText() const
{
    // The leading carriage return lets each progress text overwrite the one before; the destructor
    // prints the last through PrintLine, which ends the line.
    return "\r" + Fixed(time_ / 1000.0, 2) + " secs: Avg Current: " + Fixed(averageCurrent_, 6) +
           " mA  Max Current: " + Fixed(maxCurrent_, 6) + " mA  Min Current: " + Fixed(minCurrent_, 6) +
           " mA  Total Energy = " + Fixed(energy_, 3) + " uJ";
}

void DataStreamCSV::OpenFile(const std::string& name)
{
    file_ = Platform::OpenSharedFile(name, "wb");
    if (file_ != nullptr) {
        // The writer buffers itself.
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
}

void DataStreamCSV::CloseFile()
{
    FlushBuffer();
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void DataStreamCSV::FlushBuffer()
{
    if (file_ != nullptr && buffered_ != 0) {
        std::fwrite(buffer_.get(), 1, buffered_, file_);
    }
    // Emptied even when no file is open; otherwise the buffer would stay full and the next append
    // would run past its end.
    buffered_ = 0;
}

// Only the writer's own short texts: headers, markers, separators.
void DataStreamCSV::Append(const char* text)
{
    const std::size_t length = std::strlen(text);
    // A flush frees at most the whole buffer, so a text must not be longer than kBufferBytes.
    if (kBufferBytes - buffered_ < length) {
        FlushBuffer();
    }
    std::memcpy(buffer_.get() + buffered_, text, length);
    buffered_ += length;
}

void DataStreamCSV::AppendFixed(double value, int decimals)
{
    // Room for the longest number is made first, so the digits can be written in place; if the
    // conversion fails, buffered_ stays and nothing is added.
    if (kBufferBytes - buffered_ < kNumberBytes) {
        FlushBuffer();
    }
    char* at = buffer_.get() + buffered_;
    const std::to_chars_result written =
        std::to_chars(at, at + kNumberBytes, value, std::chars_format::fixed, decimals);
    if (written.ec == std::errc()) {
        buffered_ += static_cast<std::size_t>(written.ptr - at);
    }
}

void DataStreamCSV::AppendDefault(double value)
{
    if (kBufferBytes - buffered_ < kNumberBytes) {
        FlushBuffer();
    }
    // As a stream writes a double by default: six significant digits.
    char* at = buffer_.get() + buffered_;
    // 1234.5678 comes out as 1234.57, and 1234567 as 1.23457e+06.
    const std::to_chars_result written = std::to_chars(at, at + kNumberBytes, value, std::chars_format::general, 6);
    if (written.ec == std::errc()) {
        buffered_ += static_cast<std::size_t>(written.ptr - at);
    }
}

template <typename Number>
void DataStreamCSV::AppendNumber(Number value, int base)
{
    if (kBufferBytes - buffered_ < kNumberBytes) {
        FlushBuffer();
    }
    char* at = buffer_.get() + buffered_;
    // Needs no error check, as a 64-bit integer takes at most 20 decimal digits and 330 bytes are
    // free.
    buffered_ += static_cast<std::size_t>(std::to_chars(at, at + kNumberBytes, value, base).ptr - at);
}

std::string DataStreamCSV::RingName() const
{
    return baseName_ + "." + fileExtension_;
}

std::string DataStreamCSV::RingName(uint32_t index) const
{
    // For "out/run.csv", index 0 gives "out/run_0.csv".
    return baseName_ + "_" + std::to_string(index) + "." + fileExtension_;
}

void DataStreamCSV::PutFilesInTimeOrder()
{
    // The oldest file is the one the ring would write next; the ring then
    // runs on from it to the newest, which was written last.
    Move(RingName(fileIndex_), TemporaryName(RingName()));
    // With 4 extra files and index 2 next, file 2 has become the plain name's temporary; then 3,
    // plain, 0 and 1 become the temporaries of 0, 1, 2 and 3.
    for (uint32_t i = 0; i < extraFiles_; ++i) {
        fileIndex_ = (fileIndex_ + 1) % (extraFiles_ + 1);
        Move(fileIndex_ == extraFiles_ ? RingName() : RingName(fileIndex_), TemporaryName(RingName(i)));
    }
    // Final names are given only after every file has left its old one, since a direct rename
    // could hit a ring file not yet moved.
    Move(TemporaryName(RingName()), RingName());
    for (uint32_t i = 0; i < extraFiles_; ++i) {
        Move(TemporaryName(RingName(i)), RingName(i));
    }
}

}  // namespace Joulemark
