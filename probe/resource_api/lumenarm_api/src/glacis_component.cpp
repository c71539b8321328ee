/*
 * Decodes the unit's version word, maps table positions to event codes and gives the counters,
 * breakpoints and trigger outputs their shared register handling. Programming a unit follows a
 * fixed order: ClaimOwner, the unit's own writes, then EnableUnit with the final control value;
 * ReleaseJob takes the allocation and the register back. Exceptions thrown by the adapter end in
 * the functions that call it and become an error result, so the units only test return values.
 */
#include "glacis_component.h"

#include <array>
#include <cstddef>

#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;

namespace {

constexpr const char* kVersionRegister = "GLAC_VERSION";
constexpr const char* kDebugCsr = "GLAC_DEBUG_CSR";
constexpr uint32_t kNoUnit = 0xFFFFFFFF;

// The tables, one per unit version: major 7, identifier 38, identifier 104.
enum TableVersion { kMajor7, kIdentifier38, kIdentifier104, kTableVersions };
constexpr int kMajorWithTable = 7;
constexpr int kIdentifierWithTable38 = 38;
constexpr int kIdentifierWithTable104 = 104;

// The row of a single list is the low bit of the counter's unit number. Of the pair rows, 0 and 2
// list the first event for even and odd units, 1 and 3 the second event. The counter's constructor
// reads exactly these column counts.
constexpr std::size_t kSingleRows = 2;
constexpr std::size_t kSingleColumns = 7;
constexpr std::size_t kPairRows = 4;
constexpr std::size_t kPairColumns = 8;

using SingleTable = std::array<std::array<int, kSingleColumns>, kSingleRows>;
using PairTable = std::array<std::array<int, kPairColumns>, kPairRows>;

// A 0 marks a column without an event. The column matters as much as the code, because the counter
// derives its event-select field from the position where a code is found.
constexpr std::array<SingleTable, kTableVersions> kSingleEvents = {{
    {{{128, 129, 0, 131, 132, 133, 134}, {128, 130, 135, 131, 132, 133, 134}}},
    {{{128, 129, 0, 136, 137, 0, 140}, {128, 130, 135, 138, 139, 0, 0}}},
    {{{128, 129, 0, 141, 141, 141, 145}, {128, 130, 135, 146, 147, 148, 144}}},
}};

// Column 0 is empty in each row, so a position here is already the select value, while a position
// in the single lists needs 1 added: for major version 7, code 131 is at column 4 here and at
// column 3 there.
constexpr std::array<PairTable, kTableVersions> kPairEvents = {{
    {{{0, 128, 129, 0, 131, 132, 133, 134},
      {0, 128, 0, 0, 131, 132, 133, 134},
      {0, 128, 130, 135, 131, 132, 133, 134},
      {0, 128, 0, 0, 131, 132, 133, 134}}},
    {{{0, 128, 129, 0, 136, 137, 0, 140},
      {0, 128, 0, 0, 0, 0, 0, 0},
      {0, 128, 130, 135, 138, 139, 0, 0},
      {0, 128, 0, 0, 0, 0, 0, 0}}},
    {{{0, 128, 129, 0, 141, 141, 141, 145},
      {0, 128, 0, 0, 145, 145, 147, 142},
      {0, 128, 130, 135, 146, 147, 148, 144},
      {0, 128, 0, 0, 142, 143, 144, 148}}},
}};

}  // namespace

// The text is passed as an argument to "%s", so a percent sign in it is printed and not taken as a
// format.
void LogGlacisError(const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "%s", text);
}

int GlacisVersion::InitialDatabase(TargetAdapter* adapter)
{
    if (adapter == nullptr) {
        return 1;
    }
    // Stored before the first access, so the adapter stays recorded even when the lookup or read
    // below fails.
    targetAdapter = adapter;
    uint32_t value = 0;
    try {
        uint32_t id = kNoRegisterId;
        if (adapter->GetRegisterId(kVersionRegister, &id) != 0) {
            LogRegisterLookupFailure(kVersionRegister);
            return 1;
        }
        if (adapter->ReadRegister(id, &value) != 0) {
            LogGlacisError("lumenarm_api: TARGET_ACCESS_ERR in InitialDatabase()");
            return 1;
        }
    } catch (...) {
        LogGlacisError("lumenarm_api: TARGET_ACCESS_ERR in InitialDatabase()");
        return 1;
    }
    if (value == kNoUnit) {
        return 0;
    }
    // Example: 0x42000768 gives identifier 0x68 (104), major version 7, two counters, flag 0 and
    // four breakpoints.
    unitIdentifier = static_cast<int>(value & 0xFF);
    majorVersion = static_cast<int>(value >> 8 & 0xF);
    if (majorVersion != 0) {
        counterCount = static_cast<int>(value >> 24 & 0x7);
        flag = static_cast<int>(value >> 27 & 0x1);
        hwbpCount = static_cast<int>(value >> 28 & 0x7);
    }
    return 0;
}

// Major version 7 is tested first and wins over the identifier: 0x42000768 uses the major 7 table
// although its identifier is 104. Kind 1, row 1, column 2 then gives 135.
int GlacisVersion::GetEventSelect(int kind, unsigned row, unsigned column) const
{
    int version = kTableVersions;
    if (majorVersion == kMajorWithTable) {
        version = kMajor7;
    } else if (unitIdentifier == kIdentifierWithTable38) {
        version = kIdentifier38;
    } else if (unitIdentifier == kIdentifierWithTable104) {
        version = kIdentifier104;
    }
    if (version == kTableVersions) {
        return 0;
    }
    if (kind == kGlacisSingleEventKind && row < kSingleRows && column < kSingleColumns) {
        return kSingleEvents[version][row][column];
    }
    if (kind == kGlacisPairEventKind && row < kPairRows && column < kPairColumns) {
        return kPairEvents[version][row][column];
    }
    return 0;
}

// A null name becomes an empty string, since a std::string must not be built from a null pointer.
GlacisComponent::GlacisComponent(TargetAdapter* targetAdapter, int unitNumber, const char* unitName)
    : CARMAnalysisResource(targetAdapter), unitNumber(unitNumber), unitName(unitName != nullptr ? unitName : "")
{
    debugCsrId = LookUpRegister(kDebugCsr);
}

bool GlacisComponent::ReleaseLumenTool(int)
{
    return true;
}

int GlacisComponent::ProgramLumenTools()
{
    return kResultDone;
}

int GlacisComponent::Allocate(CARMEntity&)
{
    return kResultDone;
}

void GlacisComponent::Reset()
{
    ResetUnit();
    state = kStateFree;
}

void GlacisComponent::ResetUnit() {}

// Walks the whole tree without stopping at a match, because one unit may have taken several nodes.
// Nodes owned by other units keep their marks.
void GlacisComponent::ReleaseConditions(CIfCondition& condition, int unit)
{
    if (condition.ownerUnit == unit) {
        condition.taken = false;
        condition.ownerUnit = -1;
    }
    for (const auto& child : condition.children) {
        ReleaseConditions(*child, unit);
    }
}

bool GlacisComponent::ClaimOwner(uint32_t registerId)
{
    constexpr const char* kAccessError = "lumenarm_api: TARGET_ACCESS_ERR in ClaimOwner()";
    uint32_t value = 0;
    if (!ReadUnitRegister(registerId, value)) {
        LogGlacisError(kAccessError);
        return false;
    }
    // Tested before the claimed bit, so a register showing both bits is still refused.
    if ((value & kGlacisOwnedByApplication) != 0) {
        LogGlacisError("lumenarm_api: Resource owned by the application");
        return false;
    }
    if ((value & kGlacisClaimed) != 0) {
        return true;
    }
    // Writes the claim bit alone, which replaces the register's whole content. Configuration
    // therefore has to be written after the claim, and a register whose claim bit reads clear
    // loses its earlier settings here.
    if (!WriteUnitRegister(registerId, kGlacisClaimed) || !ReadUnitRegister(registerId, value)) {
        LogGlacisError(kAccessError);
        return false;
    }
    if ((value & kGlacisClaimed) == 0) {
        LogGlacisError("lumenarm_api: Failed to claim the ownership");
        return false;
    }
    return true;
}

// Swaps the claim bit for the enable bit in a single write, so the value passed in may still carry
// bit 30 from a read made after ClaimOwner.
bool GlacisComponent::EnableUnit(uint32_t registerId, uint32_t value)
{
    uint32_t readBack = 0;
    if (!WriteUnitRegister(registerId, (value & ~kGlacisClaimed) | kGlacisEnabled) ||
        !ReadUnitRegister(registerId, readBack)) {
        LogGlacisError("lumenarm_api: TARGET_ACCESS_ERR in EnableUnit()");
        return false;
    }
    if ((readBack & kGlacisEnabled) == 0) {
        LogGlacisError("lumenarm_api: Failed to enable the ownership");
        return false;
    }
    return true;
}

bool GlacisComponent::ReleaseUnit(uint32_t registerId, uint32_t value)
{
    if (!WriteUnitRegister(registerId, value & ~(kGlacisEnabled | kGlacisClaimed))) {
        LogGlacisError("lumenarm_api: TARGET_ACCESS_ERR in ReleaseUnit()");
        return false;
    }
    return true;
}

int GlacisComponent::ReadUnitCounter(int, int, int32_t*, bool*)
{
    return kResultNotServed;
}

uint32_t GlacisComponent::LookUpRegister(const char* name)
{
    uint32_t id = kNoRegisterId;
    bool found = false;
    try {
        found = targetAdapter != nullptr && targetAdapter->GetRegisterId(name, &id) == 0;
    } catch (...) {
        found = false;
    }
    // Returns kNoRegisterId explicitly, so nothing the adapter left in id during a failed lookup
    // reaches the caller.
    if (!found) {
        LogRegisterLookupFailure(name);
        return kNoRegisterId;
    }
    return id;
}

bool GlacisComponent::ReadUnitRegister(uint32_t registerId, uint32_t& value)
{
    try {
        return targetAdapter != nullptr && targetAdapter->ReadRegister(registerId, &value) == 0;
    } catch (...) {
        return false;
    }
}

bool GlacisComponent::WriteUnitRegister(uint32_t registerId, uint32_t value)
{
    try {
        return targetAdapter != nullptr && targetAdapter->WriteRegister(registerId, value) == 0;
    } catch (...) {
        return false;
    }
}

// Both fields are set together because ReleaseConditions finds its nodes by ownerUnit alone.
void GlacisComponent::TakeCondition(CIfCondition& condition) const
{
    condition.ownerUnit = unitNumber;
    condition.taken = true;
}

// False means either that the job is not this unit's or that the register write failed. The
// allocation is cleared before the write and stays cleared if that fails. Passing 0 zeroes the
// entire control register, not just its ownership bits.
bool GlacisComponent::ReleaseJob(int job, uint32_t controlRegisterId)
{
    if (job != jobNumber) {
        return false;
    }
    ResetUnit();
    return ReleaseUnit(controlRegisterId, 0);
}

}  // namespace LumenArm
