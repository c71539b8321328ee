// The sample manager: the object of a decoder library that turns the raw
// trace of one CPU into the rows its decoder returns. Every sample manager
// derives from Decoder, through which alone the decoder drives it; the
// library makes and frees it through CreateSampleManager and
// DestroySampleManager (decoder_library_hooks.h).
//
// Decoder's operations are virtual slots in declaration order, and so are
// CFileCompanion's: never reorder, insert or remove one.
#pragma once

#include <cstdint>
#include <string>

#include "cpu_info.h"
#include "decoder_configuration.h"
#include "fmtr_in.h"
#include "trace_property_value.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CBinFmtr;
class CDataSourceBillow;
class CDecodeRouterIF;
class CDeviceConfigManager;
class CProgramDataSource;
class DecoderIsaInfo;

// An optional object of a sample manager that takes part in saving and
// loading trace data files. The decoder calls only the named slots; the
// reserved ones hold the places of the companion's own operations.
class QX_EXPORT CFileCompanion {
public:
    virtual void ReservedCompanionSlot0() {}
    virtual void ReservedCompanionSlot1() {}
    virtual void ReservedCompanionSlot2() {}
    // 3: SaveFile of a trace data file (type 0) with `enable` 1.
    virtual void SaveToFile(int enable, const std::string& fileName) = 0;
    // 4: LoadFile, when HasFileData and not IsLoaded, with `enable` 1.
    virtual void LoadFromFile(int enable, const std::string& fileName) = 0;
    virtual void ReservedCompanionSlot5() {}
    virtual void ReservedCompanionSlot6() {}
    virtual void ReservedCompanionSlot7() {}
    virtual void ReservedCompanionSlot8() {}
    virtual void ReservedCompanionSlot9() {}
    virtual void ReservedCompanionSlot10() {}
    // 11: whether the companion has data to load from a file.
    virtual bool HasFileData() = 0;
    virtual void ReservedCompanionSlot12() {}
    // 13: whether it has loaded them already.
    virtual bool IsLoaded() = 0;

protected:
    ~CFileCompanion() = default;
};

class QX_EXPORT Decoder {
public:
    // 0: only through the library's DestroySampleManager.
    virtual ~Decoder() = default;
    // 1: the ISA information (may be null) and the program image.
    virtual void SetProgramData(DecoderIsaInfo* isaInfo, CProgramDataSource* programData) = 0;
    // 2: the configuration manager (not owned; may be null).
    virtual void SetDeviceConfigManager(CDeviceConfigManager* manager) = 0;
    // 3: the routers (null unless the CPU is decoded through decode units),
    // the raw trace, the column table, the decoder configuration and CPU
    // info (all not owned) and the byte size of one data-source sample.
    virtual void Init(CDecodeRouterIF* decodeRouter, CDecodeRouterIF* preprocessRouter,
                      CDataSourceBillow* dataSource, CBinFmtr* columnTable, DecoderConfiguration* configuration,
                      CpuInfo* cpuInfo, int sampleBytes) = 0;
    // 4: a pass over the whole trace; the time-stamp outputs may be null.
    virtual void Preprocess(std::uint64_t* firstTimeStamp, std::uint64_t* lastTimeStamp) = 0;
    // 5: null when the manager has none.
    virtual CFileCompanion* GetFileCompanion() = 0;
    // 6: reading starts over; the routers are reset too.
    virtual void Reset() = 0;
    // 7: decodes from the place named and pushes up to `count` rows into
    // the column table. Kinds the manager cannot serve raise decoder
    // error 4.
    virtual bool SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count) = 0;
    // 8: the manager's information text, appended to or left as it is.
    virtual void GetInfoText(std::string& text) = 0;
    // 9: true, with the value filled, when the manager knows the name
    // ("Decoder_Type": kind 2 and the decoder type).
    virtual bool GetParameter(const std::string& name, TracePropertyValue& value) = 0;
    // 10: a column source of the manager's own (decoder type 4), or null.
    virtual CDecodeRouterIF* GetDecodeRouter() = 0;
    // 11: no caller; writes 0.
    virtual void QueryInteger(int* value) { *value = 0; }
    // 12: raises "Data not preprocessed." unless a manager gives a result.
    virtual void* GetPreprocessResult();
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
