// The stand-alone library's sink: merges the samples of one time stamp into
// a CSV row, keeps current statistics, prints a progress line and a summary
// on standard output, and spreads a long measurement over a ring of files,
// which it puts in time order when it goes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "data_notifier.h"

namespace Joulemark {

class DataStreamCSV final : public IDataNotifierWrapper {
public:
    static constexpr uint32_t kLinesPerFile = 1048576;

    // Opens the output file, truncating it; throws JMException when it cannot
    // be opened. Mode as the measurement's (0 energy, 1 state, 2 both); a
    // duration suppresses the progress line; saveAll keeps every file
    // instead of a ring. linesPerFile is for tests.
    DataStreamCSV(const std::string& outputFile, uint32_t mode, uint32_t duration, uint8_t saveAll,
                  uint32_t linesPerFile = kLinesPerFile);
    // Prints the summary (modes 0 and 2), closes the file and puts the ring's
    // files in time order. The row still pending is not written.
    ~DataStreamCSV() override;
    DataStreamCSV(const DataStreamCSV&) = delete;
    DataStreamCSV& operator=(const DataStreamCSV&) = delete;

    void OnEnergySample(double time, double voltage, double current, double energy) override;
    void OnPc(double time, uint32_t pc) override;
    void OnPcState(double time, uint32_t pc, uint32_t state) override;
    void OnDigitalWord(double time, uint64_t word) override;
    void OnOverCurrent(uint32_t limit) override;
    void OnBadData() override;
    void Configure(uint32_t technology, uint32_t stateFormat) override;
    void OnTriggerOff(double time) override;

private:
    void WritePendingRowIfTimeDiffers(double time);
    void WriteRow();
    void ChangeFile();
    void WriteHeader();
    void WriteStatePart();
    void WriteDigitalWordFields(uint64_t word);
    std::string ProgressText() const;
    void OpenFile(const std::string& name);
    void CloseFile();
    void FlushBuffer();
    void Append(const char* text);
    void AppendFixed(double value, int decimals);
    void AppendDefault(double value);
    template <typename Number>
    void AppendNumber(Number value, int base = 10);
    void ReserveRow();
    std::string RingName() const;                // B
    std::string RingName(uint32_t index) const;  // N(index)
    void PutFilesInTimeOrder();

    std::FILE* file_ = nullptr;
    const uint32_t mode_;
    // The pending row; -1.0 and all ones mean none.
    double time_ = -1.0;
    double voltage_ = -1.0;
    double current_ = -1.0;
    double energy_ = -1.0;  // uJ
    uint64_t stateWord_ = ~uint64_t{0};
    // Statistics, in mA.
    uint64_t sampleCount_ = 0;
    double currentSum_ = 0.0;
    double averageCurrent_ = 0.0;
    double maxCurrent_ = 0.0;
    double minCurrent_ = 1000.0;
    uint32_t technology_ = 3;
    uint32_t stateFormat_ = 2;
    const uint32_t duration_;
    const uint8_t saveAll_;
    // The ring.
    std::string baseName_;
    std::string fileExtension_;
    uint32_t fileIndex_ = 0;
    uint32_t linesInFile_ = 1;
    uint32_t extraFiles_ = 0xFFFFFFFF;
    bool wrapped_ = false;
    const uint32_t linesPerFile_;
    // A trigger-off time is written with four decimals once a row has been
    // written, as by a stream the rows switched to fixed notation; before,
    // as a stream writes it by default.
    bool fixedNotation_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffered_ = 0;
};

}  // namespace Joulemark
