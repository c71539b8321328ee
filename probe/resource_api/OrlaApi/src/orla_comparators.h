// The vision accelerator's comparator units: the hardware breakpoint unit
// (DBG_HWBP_<n>_CNTL, _ADDR, _AMASK), which covers one program-address
// comparison, and the hardware watchpoint unit (DBG_HWWP_<n>_CNTL, _ADDR,
// _AMASK, _DATA), which covers a data-address comparison, a data
// comparison, or an AND of such comparisons it covers together. A unit that
// covers a tree's condition takes the tree's first HaltCPU action not yet
// consumed along with it; another unit (the trigger unit) may perform the
// tree's other actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orla_component.h"

namespace Orla {

class node;

class Orla_HWBP : public virtual OrlaComponent {
public:
    Orla_HWBP(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner);

    // 0 when the unit covers the node, or a program-address comparison under
    // it that no unit covers yet (marked matched), else 1.
    virtual int MatchCondition(node& condition);

    int GetStopCpuJobNumber() override;
    bool IsPreciseHWBP(int jobNumber) override;
    bool HasPreciseHWBP() override;
    bool ReleaseJob(int jobNumber) override;
    int Allocate(tree& offered) override;
    bool Program(int jobNumber, const char*& error) override;
    void OnHaltRefresh(const char*& error) override;

private:
    std::string RegisterName(const char* suffix) const;

    // eActionHaltCPU when the unit halts the core for its job, else 0.
    int actionType = 0;
    uint32_t address = 0;
    uint32_t addressMask = 0;
    // The control register as read at the last halt.
    uint32_t controlReadBack = 0;
};

class Orla_HWWP : public OrlaComponent {
public:
    Orla_HWWP(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner);

    int GetStopCpuJobNumber() override;
    bool ReleaseJob(int jobNumber) override;
    int Allocate(tree& offered) override;
    bool Program(int jobNumber, const char*& error) override;
    void OnHaltRefresh(const char*& error) override;

    // 0 when the unit covers the node: a data-address or data comparison
    // (marked matched), or an AND whose every operand it covers (then data
    // qualified), else 1, with nothing marked.
    virtual int MatchCondition(node& condition);

private:
    // MatchCondition, keeping the nodes it marks.
    int Match(node& condition, std::vector<node*>& marked);
    static void Mark(node& covered, std::vector<node*>& marked);
    std::string RegisterName(const char* suffix) const;

    int actionType = 0;
    uint32_t address = 0;
    uint32_t addressMask = 0;
    // The address comparison's dataSize: 8, 16 or 32 bits, else any.
    int accessSize = 0;
    // The condition compares the data too.
    uint8_t dataQualified = 0;
    // The last data comparand matched.
    uint32_t data = 0;
    // The address comparison's input: write, read or any data address.
    int accessKind = 0;
    uint32_t controlReadBack = 0;
};

}  // namespace Orla
