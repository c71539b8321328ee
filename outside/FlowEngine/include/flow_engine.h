// The entry points of a flow-history engine (Etmv3FlowEngineQX,
// EtmFlowEngineQX, PtmFlowEngine): CortexDecoder binds all ten by name and
// calls five of them. An engine reads the trace and program data sources
// itself and hands out its history one 272-byte record at a time.
//
// History record, little-endian 32-bit fields by byte offset:
//   0  mode: 0 or 4 data/event record, 1 or 5 instruction record
//   4  record stamp
//   8  data/event: 0xFFFF an event record, else a data access (10 also a flow event)
//   12 instruction address, or data address
//   20 instruction size in bytes; low data word, or an event's cycle increment
//   24 instruction bytes 24 to 27; high data word
//   28 data/event flags: bits 0-7 event code, bit 0 read, bit 1 write, bit 18 trigger
//   56 instruction flags: bit 8 the instruction bytes are in halfword order
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {
class CDataSourceBillow;
class CDeviceConfigManager;
class CProgramDataSource;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace FlowEngine {

constexpr std::size_t kHistoryRecordBytes = 272;

// Byte offsets of the fields named above.
enum HistoryOffset : std::size_t {
    kModeOffset = 0,
    kStampOffset = 4,
    kKindOffset = 8,
    kAddressOffset = 12,
    kSizeOffset = 20,
    kValueOffset = 24,
    kEventFlagsOffset = 28,
    kInstructionFlagsOffset = 56,
};

constexpr std::uint32_t kEventRecordKind = 0xFFFF;

using InitFunction = void* (*)(Qx::Kel::Trace::CDataSourceBillow* traceSource,
                               Qx::Kel::Trace::CProgramDataSource* programSource,
                               Qx::Kel::Trace::CDeviceConfigManager* configManager, std::uint32_t count,
                               std::uint32_t traceId);
using DestroyFunction = void (*)(void* handle);
// 1 on success.
using GetHistInfoFunction = int (*)(void* handle, std::uint32_t* valueA, std::uint32_t* valueB);
using GetHistInfoLongLongFunction = int (*)(void* handle, std::uint64_t* valueA, std::uint64_t* valueB);
// Positions the engine at the start of its history; 1 on success.
using GetHistEnterFunction = int (*)(void* handle, std::uint32_t valueA, std::uint32_t enterCount);
using GetHistEnterLongLongFunction = int (*)(void* handle, std::uint64_t valueA, std::uint64_t enterCount);
// Non-zero with the next record written, 0 at the end of the history.
using GetHistFunction = int (*)(void* handle, std::uint8_t* record);
using GetHistExitFunction = int (*)(void* handle);
using CancelFunction = void (*)(void* handle);
using GetErrorAnsFunction = int (*)(void* handle);

constexpr const char* kInit = "ETMFLOWENG_InitQX";
constexpr const char* kDestroy = "ETMFLOWENG_DestroyQX";
constexpr const char* kGetHistInfo = "ETMFLOWENG_GetHistInfoQX";
constexpr const char* kGetHistInfoLongLong = "ETMFLOWENG_GetHistInfoLONGLONGQX";
constexpr const char* kGetHistEnter = "ETMFLOWENG_GetHistEnterQX";
constexpr const char* kGetHistEnterLongLong = "ETMFLOWENG_GetHistEnterLONGLONGQX";
constexpr const char* kGetHist = "ETMFLOWENG_GetHistQX";
constexpr const char* kGetHistExit = "ETMFLOWENG_GetHistExitQX";
constexpr const char* kCancel = "ETMFLOWENG_CancelQX";
constexpr const char* kGetErrorAns = "ETMFLOWENG_GetErrorAnsQX";

}  // namespace FlowEngine
