// The two embedded watchpoint units of the older Arm cores (core kinds 1
// and 2). Each unit is six registers the host serves by name: address value
// and mask, data value and mask, control value and mask ("WP0_ADDR",
// "WP0_AMASK", "WP0_DATA", "WP0_DMASK", "WP0_CTRL", "WP0_CMASK"; "WP1_..."
// for unit 1). A unit compares instruction fetches or data accesses with the
// values, bit by bit where the mask bit is 0. "ANAENBL", the analysis-enable
// register the units share, routes each unit's match to the instruction
// route, the data route or its emulation pin.
//
// A unit serves one entity: an instruction address, a data address, or a
// data address with a data value; and one action: halt the core, drive the
// unit's emulation pin (claimed through the system's CEmuPinMgr), or, on
// unit 1, go from state 1 to state 2, which a chained unit 0 then waits for.
// CARMWatchPoint holds the behaviour; the two unit classes give the
// register names and the unit's constants.
#pragma once

#include <array>
#include <cstdint>

#include "analysis_resource.h"
#include "emu_pin_manager.h"

namespace LumenArm {

// Control value bits of a unit: write access (else read), the access size
// (bits 2..1: 0b00 byte, 0b01 halfword, 0b10 word), a data access (else an
// instruction fetch), the chain to the other unit's match and the enable by
// which a match halts the core.
constexpr uint32_t kWatchpointWrite = 1u << 0;
constexpr int kWatchpointSizeShift = 1;
constexpr uint32_t kWatchpointSizeBits = 0x3u << kWatchpointSizeShift;
constexpr uint32_t kWatchpointDataAccess = 1u << 3;
constexpr uint32_t kWatchpointChain = 1u << 6;
constexpr uint32_t kWatchpointHalt = 1u << 8;

// The registers a unit writes, in the order it writes them.
enum WatchpointRegister {
    kWatchpointAddress,
    kWatchpointAddressMask,
    kWatchpointData,
    kWatchpointDataMask,
    kWatchpointControl,
    kWatchpointControlMask,
    kWatchpointRegisterCount,
};
using WatchpointRegisterNames = std::array<const char*, kWatchpointRegisterCount>;
inline constexpr WatchpointRegisterNames kWatchpoint0Registers = {"WP0_ADDR", "WP0_AMASK", "WP0_DATA",
                                                                  "WP0_DMASK", "WP0_CTRL", "WP0_CMASK"};
inline constexpr WatchpointRegisterNames kWatchpoint1Registers = {"WP1_ADDR", "WP1_AMASK", "WP1_DATA",
                                                                  "WP1_DMASK", "WP1_CTRL", "WP1_CMASK"};

class CARMWatchPoint : public CARMAnalysisResource {
public:
    // What a unit writes, and keeps a copy of around a trial allocation.
    struct Image {
        std::array<uint32_t, kWatchpointRegisterCount> values{};
        // The route bits the unit sets in "ANAENBL": 0, its instruction or
        // its data route.
        uint32_t unitSelect = 0;
        // The condition was reached through an AND of one child.
        bool chained = false;
        // The unit drives its emulation pin instead of its route.
        bool drivesPin = false;
    };

    // The pin manager is the analysis system's, may be null and is not
    // owned. The image cleared.
    CARMWatchPoint(Qx::Kel::Lumen::TargetAdapter* targetAdapter, CEmuPinMgr* pinManager);

    // When the unit serves the job: Free, and its registers cleared. True.
    bool ReleaseLumenTool(int jobNumber) override;
    // Reserved: Free, nothing written, kResultDone. Allocated or Programmed:
    // the six registers written, then "ANAENBL" read and written with the
    // enable bit and the unit's route or pin; Programmed, kResultDone.
    // Otherwise the six registers written cleared and the unit's routes (and
    // the pin it drove, released) cleared in "ANAENBL"; kResultDone, the
    // state kept. A failed access answers kResultFailed at once.
    int ProgramLumenTools() override;
    // kResultFailed when "REG_ANALYSIS_RESOURCE_AVAIL" is found and cannot
    // be read or says the unit is missing, or without a condition. A taken
    // condition: kResultDone, nothing changed. An entity without actions
    // reserves a Free unit (the condition taken, kResultDone); a busy one
    // names its job in the condition's blocking jobs and fails. Otherwise
    // the first action the unit can perform and a condition it can compare
    // are bound (kResultDone); a failure puts the saved image back
    // (kResultFailed).
    int Allocate(CARMEntity& entity) override;
    // Free, not driving the pin, which is released; the job is kept.
    void Reset() override;
    void SaveState() override;
    // The saved image back, the pin claimed when it drives it, else released.
    void RestoreState() override;
    // While not Free: when the program counter ("PC") stands at the unit's
    // address, the unit programmed again and its job; else -1.
    int GetStopCpuJobNumber(int unused) override;
    // Whether the unit serves the job on its instruction route.
    bool IsPreciseHWBP(int jobNumber) override;
    // True for a Free unit unless the host's flag is set.
    bool HasPreciseHWBP(bool flag) override;

    // The unit's emulation pin; true here.
    virtual bool ClaimEmuPin();
    virtual bool ReleaseEmuPin();
    // The unit's register ids and constants.
    virtual void InitRegisters() = 0;

    const Image& GetImage() const { return image; }
    uint32_t GetPinIndex() const { return pinIndex; }
    bool IsSequenceCapable() const { return sequenceCapable; }

protected:
    // The six registers of unit 0 or 1 looked up and its constants set.
    void InitUnitRegisters(int unit, const WatchpointRegisterNames& names);

    CEmuPinMgr* const pinManager;

private:
    // What ClearImage and the clearing branch of programming write.
    static Image ClearedValues(const Image& from);
    void ClearImage();
    bool IsAvailable();
    // The first untaken action the unit can perform, its control bits set;
    // null for none.
    CEntityAction* ChooseAction(std::list<CEntityAction>& actions);
    // The condition's comparisons in the image; false when the unit cannot
    // compare them.
    bool TranslateCondition(const CIfCondition& root);
    void TranslateInstructionAddress(const CIfCondition& node);
    bool TranslateDataAddress(const CIfCondition& node);
    bool TranslateAddressAndData(const CIfCondition& address, const CIfCondition& value);
    bool SetAccessSize(uint32_t dataSize);
    // The data value and mask placed in the byte lanes of the access.
    void PlaceDataLanes(uint32_t dataSize, bool write);
    bool WriteImage();
    // "ANAENBL" read, the bits cleared and set, written back.
    bool UpdateEnable(uint32_t clear, uint32_t set);

    Image image;
    Image savedImage;
    // The pin action the unit serves: a DrivePin0 of its pin index.
    uint32_t actionKind = 0;
    uint32_t pinIndex = 0;
    std::array<uint32_t, kWatchpointRegisterCount> registerIds{};
    uint32_t enableId = kNoRegisterId;
    uint32_t enableBit = 1;
    uint32_t instructionSelect = 0;
    uint32_t dataSelect = 0;
    uint32_t pinSelect = 0;
    // Unit 1 with a pin manager serves the GoToState from state 1 to 2.
    bool sequenceCapable = false;
};

class CARMWatchpoint0 final : public CARMWatchPoint {
public:
    CARMWatchpoint0(Qx::Kel::Lumen::TargetAdapter* targetAdapter, CEmuPinMgr* pinManager);

    // Pin 0 of the pin manager; false without one.
    bool ClaimEmuPin() override;
    bool ReleaseEmuPin() override;
    void InitRegisters() override;
};

class CARMWatchpoint1 final : public CARMWatchPoint {
public:
    CARMWatchpoint1(Qx::Kel::Lumen::TargetAdapter* targetAdapter, CEmuPinMgr* pinManager);

    // Pin 1 of the pin manager; false without one.
    bool ClaimEmuPin() override;
    bool ReleaseEmuPin() override;
    void InitRegisters() override;
};

}  // namespace LumenArm
