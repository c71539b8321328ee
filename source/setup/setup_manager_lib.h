// The setup manager behind EVXT_GetSetupManager.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "setup_manager.h"

namespace EvxTrace {

class SysBoard;
class SysProcessor;

class SetupManagerImpl_t : public SetupManager_t {
public:
    // Binds the platform log, when it can be, before the first record.
    SetupManagerImpl_t();

    int32_t GetProcessorCount() override;
    const char* GetProcessorName(int32_t index) override;
    int32_t GetDeviceCount() override;
    const char* GetDeviceName(int32_t index) override;
    const Processor_t* GetProcessor(const std::string& key) override;
    const Device_t* GetDevice(const std::string& name) override;
    void Reset() override;

    // Fills both tables from the configuration; false with the error text set
    // when it cannot be read. Records read before a failure are kept. The
    // text is also kept as the process's last reading error (cleared by a
    // reading that succeeds).
    bool initialize(std::string& error);

private:
    bool ReadConfigurationFile(std::string& error);
    void ReadConfiguration(const std::string& path);
    void ReadBoard(int32_t boardIndex, SysBoard& board);
    // Generates the board data file into the trace data folder.
    void GenerateDataFile(int32_t boardIndex, SysBoard& board, Device_t& device);
    void ReadProcessor(int32_t index, SysProcessor& processor, Device_t& device,
                       std::map<int32_t, int32_t>& instances);

    std::map<std::string, Processor_t> processors_;
    std::map<std::string, Device_t> devices_;
};

// Why the last reading of the configuration in this process failed; empty
// when it succeeded or none was made.
std::string LastReadingError();

}  // namespace EvxTrace
