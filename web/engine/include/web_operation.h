// The record behind an operation handle of the web trace engine: an
// event-triggering job (kind 1) or a trace job (kind 2) of a CPU, held as
// the host operation its operation server made, or a saved trace data file
// (kind 3), and the state of the trace made for it.
//
// The records live in one process-wide table by handle, from 0 up, numbers
// never reused. The table has no lock: every caller holds the engine lock.
// It holds each record by shared_ptr, so that a reading worker that took the
// record with FindShared keeps it alive after its handle was released.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "trace_columns.h"

namespace Json {
class Value;
}  // namespace Json

namespace TargetOperations {
class IOperation6;
}  // namespace TargetOperations

class CTraceApp;
class ObjectFileInfo;
class ProfileDB;
class ProfileProcessor;
class TraceDB;
class WebDisasm;

struct WebOperation {
    // Operation kinds.
    static constexpr std::uint32_t kEventTriggering = 1;
    static constexpr std::uint32_t kTrace = 2;
    static constexpr std::uint32_t kTraceDataFile = 3;

    WebOperation();
    // Releases the column info, the column processing table, the out-file
    // handle (when one is held), the profile database, the profile
    // processor, the trace table and the disassembler, in this order.
    virtual ~WebOperation();
    WebOperation(const WebOperation&) = delete;
    WebOperation& operator=(const WebOperation&) = delete;

    // The handle of a new default record.
    static int CreateHandle();
    // The record, or null; borrowed from the table.
    static WebOperation* FindHandle(int handle);
    // The record, shared with the table; empty for an unknown handle.
    static std::shared_ptr<WebOperation> FindShared(int handle);
    // Removes the record from the table; an unknown handle is ignored.
    static void ReleaseHandle(int handle);
    // The smallest handle above `after`; -1 when there is none.
    static int NextHandle(int after);

    // The options "linesperpage" and "tableeventperiod" of the object, each
    // taken when it converts to an unsigned 32-bit number above 0 (as
    // JsonCpp converts: unsigned and non-negative integers, reals in range by
    // their integer part, true); anything else leaves its field as it was.
    static void ReadOptions(std::uint32_t& linesPerPage, std::uint32_t& tableEventPeriod, const Json::Value& options);

    std::uint32_t kind = 0;
    // Kinds 1 and 2: the name given at creation (a CPU name, maybe with a
    // prefix before its first "/"); kind 3: empty.
    std::string name;
    // Kind 3: the trace data file.
    std::string filePath;
    // Kinds 1 and 2, one reference held; null for kind 3 and once released.
    TargetOperations::IOperation6* hostOperation = nullptr;
    // The operation's trace application instance; -1 without a trace.
    std::int32_t traceIndex = -1;
    std::int32_t handle = -1;
    std::unique_ptr<ColumnInfo> columnInfo;
    std::unique_ptr<ColumnProcessingTable> columnProcessing;
    // The instance of traceIndex, held beside its slot: the record's end (on
    // whichever thread lets go of it last) ends the instance too.
    std::shared_ptr<CTraceApp> traceApp;
    // The reading state, written by the worker and read by the commands and
    // the readers.
    std::atomic<std::uint32_t> rowsRead{0};
    std::atomic<bool> reading{false};
    std::atomic<bool> readDone{false};
    std::atomic<bool> captureStopped{true};
    // Set when the trace is destroyed; the reading worker stops at it.
    std::atomic<bool> cancelRequested{false};
    // Guards the start of a reading and the block list's growth: a reader
    // takes it for blocks.Size(), then reads the blocks below that count
    // without it.
    std::mutex lock;
    TraceBlockList blocks;
    // The program image's handle in the out-file registry; 0 for none.
    std::int32_t outFileHandle = 0;
    // Belongs to the out-file registry.
    ObjectFileInfo* objectFile = nullptr;
    std::unique_ptr<ProfileDB> profileDb;
    // Owned alone, through a shared_ptr, which frees it as its maker knew
    // it: the engine frees the record where the type is only declared.
    std::shared_ptr<WebDisasm> disassembler;
    std::int32_t executableId = -1;
    // Kind 2: the CPU's core kind (EvxTrace::ComponentType_t: 7 Armv7m to
    // 13 Q5x); 0 when unknown.
    std::uint32_t coreKind = 0;
    std::atomic<std::uint32_t> gapCount{0};
    std::uint32_t linesPerPage = 32768;
    std::uint32_t tableEventPeriod = 15;
    TraceRowSink rowSink;
    std::unique_ptr<ProfileProcessor> profileProcessor;
    // A TraceDB or an ItmDB; owned alone, as the disassembler.
    std::shared_ptr<TraceDB> traceDb;
    std::atomic<std::uint32_t> activeReaders{0};
    std::int32_t swMessageBlocksDone = 0;
    // The number of the front instance that made the operation.
    std::int32_t creator = -1;
};
