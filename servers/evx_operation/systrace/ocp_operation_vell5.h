// The OCP watch-point module of the VELL5 SoC: four master-id match and
// mask pairs take the place of the filtering control registers, a channel
// filter, a request-info select register and a compression control register
// follow them, the triggering-control, event-enable and sampling-window
// registers lie higher (0x60, 0x64, 0x68) and the module's clock is switched
// on through a register outside its block. It runs the data function alone,
// programmed in one sequence (ConfigureOCPWP) at page 1, and records the
// request-info selects and the probe select in the system-trace device
// configuration.
//
// Every setting of an enable is read below the tree's data-function
// property 0x80000002. The added virtual operations follow OCPOperation's.
#pragma once

#include <cstdint>
#include <string>

#include "ocp_operation.h"

namespace TargetOperations {

class OCPOperationVELL5 : public OCPOperation {
public:
    // The module clock's enable, outside the register block.
    static constexpr std::uint32_t kClockEnableAddress = 0x4A008E40;
    static constexpr std::uint32_t kRequestInfoSelects = 8;

    OCPOperationVELL5();
    OCPOperationVELL5(const OCPOperationVELL5& other) = default;

    IOperation* Clone() override;

    // As the OCP watch-point's, at page 1 and the VELL5 offsets.
    void InitFromPropertyDatabase(std::int32_t database) override;
    // Enable: the error is cleared, the given tree becomes the job tree and
    // the module is programmed from its data-function property (false, with
    // nothing written or logged, without one); a failure leaves its text in
    // the error and does not tell the job manager. Disable: the release; the
    // tree is not taken.
    bool Program(bool enable, IProperty* root, std::string& error) override;
    // The data function alone.
    bool IsEnabled(std::uint32_t moduleCode) override;
    // While programmed, the module's master id of the last enable's kind;
    // 0xFFFFFFFF otherwise.
    std::uint32_t GetFirstMasterId() override;
    std::string GetRegisterName(std::uint32_t address) override;
    // The four match words 0, then the configuration 0x20000000.
    bool ReleaseDataOCP() override;
    // Bit i for each true 0x800A0000 + i.
    virtual std::uint32_t GetCompressionControl(IProperty* tree);

    // The whole sequence below the data-function property, for the kind (1
    // channel filter, 2 event inputs, 0 neither).
    virtual bool ConfigureOCPWP(IProperty* function, std::string& error, std::uint32_t kind);
    // The 10-bit master-id setting and mask of the filter group's choice;
    // false (both 0) without the group or a choice.
    virtual bool GetMasterIdFilter(IProperty* tree, std::uint32_t& setting, std::uint32_t& mask,
                                   std::uint32_t group);
    // The qualifier and MCmd setting (0 for none) and mask (7 for none) of
    // filter i; false without a tree.
    virtual bool GetQualifierFilter(IProperty* tree, std::uint32_t filter, std::uint32_t& setting,
                                    std::uint32_t& mask);
    virtual bool GetMCmdFilter(IProperty* tree, std::uint32_t filter, std::uint32_t& setting, std::uint32_t& mask);
    // A flag of filter i: the setting from flag + 1, and only with it the
    // mask from flag; false without a tree.
    virtual bool GetFlagFilter(IProperty* tree, std::uint32_t filter, std::uint32_t flag, std::uint32_t& setting,
                               std::uint32_t& mask);
    // Request-info select j, from the select group's child j; false when it
    // has none.
    virtual bool GetMReqInfoSelect(IProperty* tree, std::uint32_t select, std::uint32_t& value);
    // The mode flags of 0x80030003's first mode choice; (2, 0) without one;
    // false without a tree.
    virtual bool GetModeFlags(IProperty* tree, std::uint32_t& first, std::uint32_t& second);
    // The identifier of the property's first child (or, for 0, the code of
    // that child); 0x80000000 without one.
    virtual std::uint32_t GetChoiceCode(IProperty* property);

    // The selects ("MReqInfo_Sel_0" to "MReqInfo_Sel_7") and the probe
    // select ("OCPWP_Probe_ID") into the device configuration, saved. False
    // when the manager cannot be opened or refuses an item.
    bool SaveDeviceConfig(std::uint32_t selects);
    using SubOperation::SaveDeviceConfig;

    std::uint32_t FunctionKind() const { return functionKind_; }

protected:
    ~OCPOperationVELL5() override = default;

private:
    // The first of the eight identifiers from base present below the
    // filter, as its index; the fallback for none.
    std::uint32_t FirstPresent(IProperty* filter, std::uint32_t base, std::uint32_t count, std::uint32_t none);
    // A setting (the first of eight from settingBase, 0 for none) and a
    // mask (7 at maskBase + 7, else the first of seven from maskBase, 7 for
    // none) below filter i.
    bool GetFilterChoices(IProperty* tree, std::uint32_t filter, std::uint32_t settingBase, std::uint32_t maskBase,
                          std::uint32_t& setting, std::uint32_t& mask);

    std::uint32_t mreqInfoSelectCount_ = kRequestInfoSelects;
    std::uint32_t compressionControlOffset_ = 0x5C;
    std::uint32_t functionKind_ = 0;
};

}  // namespace TargetOperations
