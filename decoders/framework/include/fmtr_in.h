// The decoder as its users see it: what a decoder library's CreateFmtrIn
// hands out. Hosts set it up through CFmtrInInit (a CPU, a data source, a
// configuration manager), choose columns and read decoded rows with
// SeekRead.
//
// The interfaces cross library boundaries: their operations are virtual
// slots in declaration order, so never reorder, insert or remove one.
// Failures are thrown as Qx::Kel::Lumen::lumenToolsError.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "trace_position.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChipIdLookup;
class CDataSourceBillow;
class CDeviceConfigManager;
class CFileCompanion;
class CProgramDataSource;
struct CpuDescriptor;

// Where a read starts.
enum eTraceSeek : std::int32_t {
    eTraceSeekStart = 0,
    eTraceSeekPercentage = 1,  // the seek value is a percentage
    eTraceSeekTPos = 2,        // at the trace position given
    eTraceSeekNextPage = 3,    // on from where the previous read stopped
    eTraceSeekPreviousPage = 4,
    eTraceSeekEnd = 5,
    eTraceSeekTimeStamp = 6,
};

// Trace file types of LoadFile and SaveFile: the decoders refuse the
// uncompressed ones.
enum TraceFileType : std::uint32_t {
    kTraceFileFormattedCompressed = 0,
    kTraceFileFormattedUncompressed = 1,
    kTraceFileUnformattedCompressed = 2,
    kTraceFileUnformattedUncompressed = 3,
};

class QX_EXPORT CFmtrIn {
public:
    // 0, 1: a pre-processing pass over the whole trace; the second also
    // tells the first and last time stamps.
    virtual void PreprocessTraceData() = 0;
    virtual void PreprocessTraceDataGetTimeStampRange(std::uint64_t* first, std::uint64_t* last) = 0;

    // 2 to 6: the columns the decoder offers and those the reader added.
    virtual void GetNumberOfColumns(int* count) = 0;
    virtual void GetColumnInfo(int column, int* inputCode, int* bitSize, bool* isText, std::string& name,
                               std::string& shortName, std::string& description) = 0;
    // 1, 2, 4 or 8 bytes up to 64 bits, else (bits + 7) / 8.
    virtual void GetColumnByteSize(unsigned bitSize, int* bytes) = 0;
    virtual void AddColumn(int column, bool asText) = 0;
    // When columns is not null it receives the added columns in adding order.
    virtual void GetAddedColumnIndexes(int* count, int* columns) = 0;

    // 7: decodes up to numberOfSamples rows into the caller's buffers (see
    // the row layout in decoders/framework/bin_fmtr_table.h); *returned =
    // the rows written. The text buffer is emptied first and receives every
    // text value of the read.
    virtual void SeekRead(eTraceSeek seekPosition, unsigned percentage, const TracePosition* position,
                          unsigned numberOfSamples, unsigned* returned, std::uint8_t* dataBuffer,
                          TracePosition* tracePositionBuffer, std::uint8_t* validBuffer,
                          std::string& textBuffer) = 0;

    // 8 to 10: texts of a column value; `value` points at the cell's content.
    virtual void GetValueTextAndDescription(int key, const void* value, std::string& text,
                                            std::string& description) = 0;
    virtual void GetValueText(int key, const void* value, std::string& text) = 0;
    virtual void GetValueDescription(int key, const void* value, std::string& description) = 0;

    // 11: the sample manager's information text.
    virtual void ForwardToSampleManager(std::string& text) = 0;
    // 12: -1, 0 or 1 as a is before, at or after b.
    virtual void TposCompare(const TracePosition* a, const TracePosition* b, int* result) = 0;
    // 13: reading starts over; the data source's size is asked again.
    virtual void DataSourceReset() = 0;
    // 14, 15: the trace data file's decoder sections (file types above).
    virtual void LoadFile(const std::string& fileName, std::uint64_t argument, std::uint32_t fileType) = 0;
    virtual void SaveFile(const std::string& fileName, std::uint32_t fileType) = 0;
    // 16: the sample manager's file companion, or null.
    virtual CFileCompanion* GetOverlayInfo() = 0;
    // 17: how far reading has got, 0 to 0xFFFFFFFF of the samples (as a
    // 32-bit value); -1 when it cannot be told.
    virtual void GetProgress(int* progress) = 0;
    // 18: the sample manager's pre-processing result.
    virtual void* GetPreprocessedData() = 0;
    // 19: the names of the four event bits separated by ";".
    virtual void GetEventBitNames(std::string& names) = 0;
    // 20: holds its place.
    virtual void ReservedOperation() = 0;
    // 21: whether a column's values are masked, and the mask.
    virtual void GetColumnMask(int column, bool* needsMask, std::uint64_t* mask) = 0;

    // 22: only the library that made a decoder destroys it (DestroyFmtrIn).
    virtual ~CFmtrIn() = default;
};

class QX_EXPORT CFmtrInInit : public CFmtrIn {
public:
    // 23: the CPU (copied), the raw trace, the program image and whether the
    // trace comes from a saved file (configuration then waits for LoadFile).
    virtual void Init(const CpuDescriptor* cpu, CDataSourceBillow* dataSource, CProgramDataSource* programData,
                      bool savedFileMode) = 0;
    // 24: a configuration code; unknown codes change nothing.
    virtual void InitConfiguration(const unsigned* code) = 0;
    // 25: the CPU's configuration manager (not owned); configures the
    // decoder outside saved-file mode. Null changes nothing.
    virtual void InitDeviceConfigManager(CDeviceConfigManager* manager) = 0;
    // 26: the device's chip-identification object (not owned).
    virtual void SetChipIdLookup(CChipIdLookup* lookup) = 0;
};

// The exports of every decoder library, bound by name. CreateFmtrIn answers
// null only when no decoder can be made; DestroyFmtrIn ignores null.
using CreateFmtrInFunction = CFmtrInInit* (*)();
using DestroyFmtrInFunction = void (*)(CFmtrInInit* decoder);

constexpr const char* kCreateFmtrIn = "CreateFmtrIn";
constexpr const char* kDestroyFmtrIn = "DestroyFmtrIn";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
