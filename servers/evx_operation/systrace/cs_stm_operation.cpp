/*
 * Programs one CoreSight STM for trace export from the settings in its property tree.
 * InitFromPropertyDatabase has to come first, since it supplies the tree and the base address from
 * which register writes and register names are both worked out. InitialXmtrCore then reads the
 * settings by identifier, packs them into register words and writes them through the inherited
 * WriteRegister, stopping at the first write that fails. The unlock goes first and the control
 * word with its enable bit last, so the STM is enabled on a finished configuration.
 */
#include "cs_stm_operation.h"

#include "evx_job_manager_interface.h"
#include "uLogLine.h"
#include "uLogger.h"

namespace TargetOperations {

namespace {

// The macrocell's registers, offsets from its base as the Arm CoreSight STM
// programmers' model gives them.
struct StmRegister {
    std::uint32_t offset;
    const char* name;
};
constexpr std::uint32_t kStmSper = 0xE00;
constexpr std::uint32_t kStmSpter = 0xE20;
constexpr std::uint32_t kStmSpTrigCsr = 0xE70;
constexpr std::uint32_t kStmTcsr = 0xE80;
constexpr std::uint32_t kStmTsFreqR = 0xE8C;
constexpr std::uint32_t kStmSyncR = 0xE90;
constexpr std::uint32_t kLockAccess = 0xFB0;
constexpr StmRegister kRegisters[] = {
    {kStmSper, "STMSPER"},   {kStmSpter, "STMSPTER"}, {kStmSpTrigCsr, "STMSPTRIGCSR"},
    {kStmTcsr, "STMTCSR"},   {kStmTsFreqR, "STMTSFREQR"}, {kStmSyncR, "STMSYNCR"},
    {kLockAccess, "CS_STM_LOCK_CONTROL"}};

constexpr std::uint32_t kUnlockKey = 0xC5ACCE55;
// STMTCSR's trace id field, bits 22:16.
constexpr std::uint32_t kTraceIdMask = 0x7F;
constexpr const char* kWriteFailed = "Memory write failed";

// Settings of the transmitter's tree, by identifier.
constexpr std::uint32_t kTimestamps = 0x80010002;
constexpr std::uint32_t kTimestampFrequency = 0x80020000;
constexpr std::uint32_t kCompression = 0x80010020;
constexpr std::uint32_t kSyncValue = 0x80030002;
constexpr std::uint32_t kSyncMode = 0x80030001;
constexpr std::uint32_t kNoPortEnables = 0x80040000;
constexpr std::uint32_t kTriggerOnWrite = 0x80060001;
constexpr std::uint32_t kTriggerMulti = 0x80060010;
constexpr std::uint32_t kNoPortTriggers = 0x80070000;
constexpr std::uint32_t kPortSelected = 0x80090000;

// The format has to hold exactly one %s, which receives kWriteFailed.
void LogFailure(const char* format)
{
    QX_KEL::LogLineAt(1, QX_KEL::uLogger::kError, format, kWriteFailed);
}

}  // namespace

IOperation* CS_STMOperation::Clone()
{
    return MakeOrNull<CS_STMOperation>(*this);
}

void CS_STMOperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    // No tree of an earlier database outlives this one.
    if (!TakeRootFromDatabase(database)) {
        ReleaseTree(rootProperty_);
        rootProperty_ = nullptr;
    }
    adapter_ = nullptr;
    active_ = false;
    // Cleared before the lookup, so the address of an earlier database cannot stay behind if the
    // lookup stores nothing.
    baseAddress_ = 0;
    GetLocationFromDatabase("CS_STM Base Address", &baseAddress_, nullptr);
}

bool CS_STMOperation::IsEnabled(std::uint32_t)
{
    return active_;
}

std::string CS_STMOperation::GetRegisterName(std::uint32_t address)
{
    for (const StmRegister& entry : kRegisters) {
        // Only the exact address matches: base + 0xE80 gives STMTCSR, base + 0xE81 the unknown
        // text.
        if (address - baseAddress_ == entry.offset) {
            return entry.name;
        }
    }
    return "Unknown register";
}

bool CS_STMOperation::InitialXmtrCore(bool, IProperty*, std::uint32_t traceId, std::string& error)
{
    IProperty* tree = rootProperty_;
    if (tree == nullptr || jobManager_ == nullptr) {
        return false;
    }
    // True when the tree holds the item at all, whatever its value; ticked settings are read with
    // GetBooleanById instead.
    const auto present = [&](std::uint32_t id) { return FindById(tree, id) != nullptr; };
    const auto write = [&](std::uint32_t offset, std::uint32_t value) {
        std::uint32_t word = value;
        return WriteRegister(&word, baseAddress_ + offset, 1) == 0;
    };
    if (!write(kLockAccess, kUnlockKey)) {
        error = kWriteFailed;
        LogFailure("ExportCS_STMTrace: Error 0-0 in InitialXmtrCore() - %s");
        return false;
    }
    // A wider id would reach the bits above the field.
    std::uint32_t control = (traceId & kTraceIdMask) << 16;
    if (GetBooleanById(tree, kTimestamps)) {
        control |= 0x2;
        if (!write(kStmTsFreqR, static_cast<std::uint32_t>(GetIntegerById(tree, kTimestampFrequency)))) {
            error = kWriteFailed;
            LogFailure("CS_STMOperation: Error 0 in Enable() - %s");
            return false;
        }
    }
    if (GetBooleanById(tree, kCompression)) {
        control |= 0x20;
    }
    const auto sync = static_cast<std::uint32_t>(GetIntegerById(tree, kSyncValue));
    // With the mode item present the value moves up to bit 7 and bit 12 is set: 3 becomes 0x180 |
    // 0x1000 = 0x1180. Without it, 3 is written unchanged.
    const std::uint32_t syncControl = present(kSyncMode) ? (sync << 7) | 0x1000 : sync;
    std::uint32_t ports = 0;
    for (std::uint32_t port = 0; port < 32; ++port) {
        // Ports 0 and 5 ticked give 0x21. The same mask serves the port enables and the port
        // triggers, and each use is forced to 0 by its own item.
        ports |= GetBooleanById(tree, kPortSelected + port) ? 1u << port : 0;
    }
    const std::uint32_t portEnables = present(kNoPortEnables) ? 0 : ports;
    const std::uint32_t trigger =
        (present(kTriggerOnWrite) ? 0x1u : 0) | (GetBooleanById(tree, kTriggerMulti) ? 0x10u : 0);
    const std::uint32_t portTriggers = present(kNoPortTriggers) ? 0 : ports;
    // The chain stops at the first failure, so the enable bit is never written after a failed
    // port, trigger or synchronisation write.
    if (!write(kStmSpter, portTriggers) || !write(kStmSpTrigCsr, trigger) || !write(kStmSper, portEnables) ||
        !write(kStmSyncR, syncControl) || !write(kStmTcsr, control | 0x1)) {
        error = kWriteFailed;
        LogFailure("CS_STMOperation: Error in InitialXmtrCore() - %s");
        return false;
    }
    return true;
}

}  // namespace TargetOperations
