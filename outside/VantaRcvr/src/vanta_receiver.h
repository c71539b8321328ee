// The simulated receiver and its channel drivers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "receiver_plugin.h"
#include "simulation.h"

namespace VantaRcvrSimulation {

class ChannelDriver : public Qx::Kel::Trace::CChannelDriver, public Retirable {
public:
    ChannelDriver(std::string cpuName, Qx::Kel::Trace::CXmtrBase* transmitter, uint32_t channel);

    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override;
    bool GetUserConfiguration() override;
    void SetConfiguration(const char* settingsPath) override;
    void StartRecording(uint8_t flag) override;
    void StopRecording() override;
    void ResumeRecording() override;
    void SaveFile(std::string fileName, int32_t fileType) override;
    void LoadFile(std::string fileName, uint32_t reserved, int32_t fileType) override;
    void SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                           uint32_t* samplesRead) override;
    uint32_t GetNumSamples() override;
    const char* CpuName() override;
    void GetChannelStatus(Qx::Kel::Trace::ChannelStatus& status) override;
    std::string GetTODStamp(int32_t value, uintptr_t reserved) override;

    const std::string& Name() const { return cpuName_; }
    // The settings file's text from the last SetConfiguration; empty before.
    std::string Configuration() const;
    // Runs a script on this channel's transmitter.
    void RunCalls(CallScript script);

private:
    enum class State { NotConfigured, Ready, Recording, Stopped };

    void Enter(const char* operation, const std::string& details = std::string());
    // SetPortWidth, AllocatePin for the clock and data pins, EnablePins,
    // EnablePort, from the settings file.
    CallScript DefaultStartCalls() const;

    const std::string cpuName_;
    Qx::Kel::Trace::CXmtrBase* const transmitter_;
    const int channel_;
    mutable std::mutex mutex_;
    State state_ = State::NotConfigured;
    std::string configuration_;
};

class Receiver : public Qx::Kel::Trace::CReceiver, public Retirable {
public:
    uint32_t GetNumAttachedCpus() override;
    uint32_t GetAttachedCpuNames(char** names) override;
    Qx::Kel::Trace::CChannelDriver* AllocateChannel(const char* cpuName, Qx::Kel::Trace::CXmtrBase* transmitter,
                                                    uint32_t transmitterChannel, uint32_t reserved) override;
    void ReleaseChannel(Qx::Kel::Trace::CChannelDriver* driver) override;
    uint32_t GetNumChannels() override;
    Qx::Kel::Trace::CDataSource* GetDataSourceForCpuName(const char* cpuName) override;
    Qx::Kel::Trace::CChannelDriver* GetChannelDriverForCpuName(const char* cpuName) override;
    uint32_t GetNextAvailableChannelNum() override;
    uint32_t GetTotalNumPins(uint32_t function) override;
    void GetPinsForFunction(uint32_t function, uint32_t* pins, uint32_t count) override;
    Qx::Kel::Trace::CDataSource* GetFileDataSource() override;

    // The driver allocated for the CPU, for the test controls; null when none.
    ChannelDriver* FindDriver(const std::string& cpuName);
    // Marks the receiver and every driver it keeps as ended.
    void RetireAll();

private:
    void Enter(const char* operation, const std::string& details = std::string());

    std::mutex mutex_;
    std::vector<std::unique_ptr<ChannelDriver>> drivers_;
};

// The process's receiver while CreateRcvr calls outnumber DestroyRcvr calls.
Receiver* CurrentReceiver();
uint32_t ReceiverCount();

}  // namespace VantaRcvrSimulation
