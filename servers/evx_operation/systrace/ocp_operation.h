// The OCP watch-point module: a monitor of an OCP bus whose register block
// lies at the database's "Base Address". It has two functions that share its
// configuration and triggering-control registers: the event function
// (0x80000001: sixteen event inputs sampled on their edges over a window) and
// the data function (0x80000002: bus transactions filtered by a probe
// select, a 64-bit mask and an address pair, in DMA-profiling or monitoring
// mode). The tree's "STM Trace Type" chooses the function a Program call
// switches; each configuration rewrites the shared registers from their
// shadows, keeping the other function's bits.
//
// Every setting is a property of the job tree found by its identifier word
// below the tree the value builder is given. Registers are written one
// 32-bit word at a time at page 0, framed in the register log as "OCP
// Watch-point".
//
// The virtual operations added here follow the base's, in this order;
// OCPOperationVELL5 overrides some of them and adds its own behind them.
#pragma once

#include <cstdint>
#include <string>

#include "sub_operation.h"

namespace TargetOperations {

class OCPOperation : public SubOperation {
public:
    static constexpr std::uint32_t kEventFunction = 0x80000001;
    static constexpr std::uint32_t kDataFunction = 0x80000002;
    // The CoreSight lock-access key, written before each configuration.
    static constexpr std::uint32_t kUnlockKey = 0xC5ACCE55;
    static constexpr std::uint32_t kUnlockOffset = 0xFB0;
    static constexpr std::uint32_t kConfigurationOffset = 0x24;
    static constexpr const char* kSectionName = "OCP Watch-point";
    static constexpr const char* kWriteFailed = "Memory write failed";

    OCPOperation();
    OCPOperation(const OCPOperation& other) = default;

    IOperation* Clone() override;

    // The database's root tree becomes the job tree (a kit exception is the
    // last error; the set-up goes on), the target is forgotten, both
    // functions are off and the base address is the database's "Base
    // Address".
    void InitFromPropertyDatabase(std::int32_t database) override;
    // The error is cleared and the given tree becomes the job tree, for a
    // disable too. False without a job manager or a tree. The function the
    // tree's "STM Trace Type" names is configured (enable) or released; any
    // other one is logged and nothing is written. A failed configuration
    // leaves its text in the error and answers false without telling the
    // job manager.
    bool Program(bool enable, IProperty* root, std::string& error) override;
    // The data function for 0x80000002, the event function for 0x80000001.
    bool IsEnabled(std::uint32_t moduleCode) override;
    // 0: the module is no system-trace master.
    std::uint32_t GetFirstMasterId() override;
    std::string GetRegisterName(std::uint32_t address) override;

    // The sequences; a failure leaves "Memory write failed" (or "Failed to
    // enable STM") in the error, logs its step and answers false at once,
    // the registers written before keeping their values.
    virtual bool ConfigureEventOCP(std::string& error);
    // Clears the event function's bit and writes the configuration.
    virtual bool ReleaseEventOCP();
    virtual bool ConfigureDataOCP(std::string& error);
    // Clears both mode bits and writes the configuration.
    virtual bool ReleaseDataOCP();
    virtual bool ConfigureDMAProfile(std::string& error);
    virtual bool ConfigureMonitoring(std::string& error);

    // The value builders, each over the tree it is given.
    // Event inputs 0..15: rising edges at bits 0..15, falling at 16..31.
    virtual std::uint32_t GetEventEdges(IProperty* tree);
    virtual std::uint32_t GetEventTriggerBits(IProperty* tree);
    // Limited to 255; 0 when absent.
    virtual std::uint32_t GetSamplingWindow(IProperty* tree);
    virtual void GetFilterMask(IProperty* tree, std::uint32_t& low, std::uint32_t& high);
    virtual std::uint32_t GetChannelFilter(IProperty* tree);
    virtual std::uint32_t GetMonitorQualifier(IProperty* tree);
    virtual std::uint32_t GetDmaQualifier(IProperty* tree);
    virtual std::uint32_t GetMonitorControl(IProperty* tree);
    virtual std::uint32_t GetDmaControl(IProperty* tree);
    // Trigger type (bits 0-3), the trigger outputs EMU0 (16-19) and EMU1
    // (20-23) and the trigger flags.
    virtual std::uint32_t GetTriggerControl(IProperty* tree);
    virtual std::uint32_t GetTriggerFlags(IProperty* tree);
    // The smallest probe selected, 0..7; 0 for none.
    virtual std::uint32_t GetProbeSelect(IProperty* tree);
    // A trigger output's bits at the position.
    virtual std::uint32_t DecodeTriggerOut(IProperty* output, std::uint32_t shift);
    // The hook between the configuration writes; 0 for success.
    virtual std::uint32_t EnableSTM(std::uint32_t address, std::uint32_t value);

    // The trigger control of a boolean trigger setting, from the settings
    // named "Trigger Type", "Trigger-out EMU0" and "Trigger-out EMU1".
    std::uint32_t GetNamedTriggerControl(IProperty* tree);
    // The watch addresses; an absent one keeps the value given.
    void GetAddressPair(IProperty* tree, std::uint32_t addresses[2]);

    std::uint32_t Configuration() const { return configuration_; }

protected:
    ~OCPOperation() override = default;

    // The tree the property belongs to becomes the job tree (none for null
    // or a tree of another library); the old one is released.
    void TakeRoot(IProperty* root);
    bool IsPresent(IProperty* tree, std::uint32_t id) { return FindById(tree, id) != nullptr; }
    // The register at the offset from the base (or the absolute address)
    // written; a failure leaves "Memory write failed" in the error and logs
    // the message with it.
    bool WriteAt(std::uint32_t offset, std::uint32_t value, const char* failure, std::string& error);
    bool WriteAbsolute(std::uint32_t address, std::uint32_t value, const char* failure, std::string& error);
    // EnableSTM with the value after a configuration write; its failure
    // leaves "Failed to enable STM" and logs the message.
    bool ConfigurationHook(std::uint32_t value, const char* failure, std::string& error);
    // Bits 29-31 at 100 written, then the hook.
    bool StartRunning(const char* failure, std::string& error);
    // The swap that puts the larger address into "OCP WP Address Reg 0" for
    // trigger types 1 and 2.
    void OrderAddresses(std::uint32_t addresses[2]) const;
    // Bits 29-31 at 011 (being programmed) and at 100 (running).
    static std::uint32_t Programming(std::uint32_t configuration);
    static std::uint32_t Running(std::uint32_t configuration);

    std::uint32_t triggerControl_ = 0;
    std::uint32_t configuration_ = 0;
    bool dataEnabled_ = false;
    bool eventEnabled_ = false;
    std::uint32_t triggerControlOffset_ = 0x44;
    std::uint32_t eventEnableOffset_ = 0x48;
    std::uint32_t samplingWindowOffset_ = 0x4C;
};

// Logs the error record with the text for its "%s".
void LogOcpFailure(const char* format, const std::string& text);

}  // namespace TargetOperations
