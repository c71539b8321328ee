// The sub-operation of the system-trace export path: it routes a system
// trace module through the CoreSight trace funnel, programs the CoreSight
// TPIU when the device has one, and either programs the device's own STM
// (the LM_STM route) or hands the export to the sub-operation of a
// CoreSight STM (CS_STMOperation) that it makes on first use and keeps. The
// STM's ATB id and STP version come from the device data and go into the
// CPU's system-trace configuration. The performance probes set the STM's
// count-down through SetPTI_COUNTD; the trace export passes its hardware
// masters through SetMasterList.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sub_operation.h"

namespace TargetOperations {

class CS_STMOperation;

// One funnel input of an STM and the device values naming its ids.
struct FunnelPortRecord {
    // The port's enable bit in the funnel control register.
    std::uint32_t funnelPort = 0;
    std::string stpVersionKey;
    std::string atbIdKey;
};

class XMTROperation : public SubOperation {
public:
    XMTROperation();
    // The tables and addresses; no CoreSight STM sub-operation: the copy
    // makes its own.
    XMTROperation(const XMTROperation& other);

    IOperation* Clone() override;
    void InitFromPropertyDatabase(std::int32_t database) override;
    // The TPIU, then the funnel and the STM of the route the tree selects;
    // the flag only goes to a CoreSight STM's export.
    bool Program(bool enable, IProperty* root, std::string& error) override;
    bool IsEnabled(std::uint32_t moduleCode) override;
    std::string GetRegisterName(std::uint32_t address) override;
    // The trace export's masters become the STM's hardware-master selection.
    void SetMasterList(const std::vector<std::uint32_t>& masters) override;

    // The STM ATB id and STP version into the CPU's system-trace
    // configuration; nothing without a manager.
    virtual void SaveStmSettings();

    // The STM's PTI count-down; failures are only logged.
    void SetPTI_COUNTD(std::uint32_t value);
    // HWMCTRL from the low bytes of the first four masters; failures are
    // only logged.
    void UpdateHWEnableReg(const std::vector<std::uint32_t>& masters);

    const std::map<std::uint32_t, FunnelPortRecord>& StmPorts() const { return stmPorts_; }
    const std::map<std::uint32_t, FunnelPortRecord>& CsStmPorts() const { return csStmPorts_; }
    const std::map<std::uint32_t, CS_STMOperation*>& CsStmOperations() const { return csStmOperations_; }
    std::uint32_t FunnelControlAddress() const { return funnelControlAddress_; }
    std::uint32_t TpiuBaseAddress() const { return tpiuBaseAddress_; }
    std::uint32_t StmAtbId() const { return stmAtbId_; }
    std::uint32_t StmStpVersion() const { return stmStpVersion_; }

protected:
    // Releases the CoreSight STM sub-operations it made.
    ~XMTROperation() override;

    // Sets the port's funnel bit and clears the other listed ports': 0, or
    // -1 when an access fails or there is no job manager.
    int EnableFunnel(std::uint32_t port);
    bool ProgramTPIU(IProperty* root);
    // A CoreSight STM sub-operation over this one's database, target and
    // tree; null without a target.
    CS_STMOperation* CreateCsStmOperation();
    // The device's own STM, with the LM_STM route's ATB id and settings.
    bool ProgramStm(bool lmStmRoute, std::string& error);

    // The tree's selections for the STM registers.
    void GetSWMasterMask(std::uint32_t& masters, std::uint32_t& domains);
    static void GetSWDomainMask(std::uint32_t& first, std::uint32_t& second);
    std::uint32_t GetHWMasterMask();
    bool GetLTSDivider(std::uint32_t& divider);
    bool GetMasterRepeatN(std::uint32_t& repeat);
    bool GetC8RepeatN(std::uint32_t& repeat);
    // The single-child chain below the property down to an encoded master
    // (an id 0x8041xxxx): its master number and domain.
    static bool FindEncodedMaster(IProperty* property, std::uint32_t& master, std::uint32_t& domain);

    std::map<std::uint32_t, FunnelPortRecord> stmPorts_;
    std::map<std::uint32_t, FunnelPortRecord> csStmPorts_;
    // Each held with one reference, for the life of this sub-operation.
    std::map<std::uint32_t, CS_STMOperation*> csStmOperations_;
    std::uint32_t funnelControlAddress_ = 0;
    std::uint32_t tpiuBaseAddress_ = 0;
    std::uint32_t stmAtbId_ = 0;
    std::uint32_t stmStpVersion_ = 1;

private:
    bool SwitchFunnel(Qx::Kel::Trace::CChipIdLookup* identifier, const FunnelPortRecord& record);
    // The lowest k below count whose property base + k is in the tree.
    bool LowestPresent(std::uint32_t base, std::uint32_t count, std::uint32_t& k);
    bool Present(std::uint32_t id);
    bool Write(std::uint32_t address, std::uint32_t value);
};

}  // namespace TargetOperations
