// The web trace engine's adapter to the trace pipeline factory PipeFactory:
// one CTraceApp instance per trace the engine creates, holding the decoder of
// one CPU together with its program data source and device configuration
// manager. Through it the engine pages decoded rows out of the decoder
// (DecodeTraceData), sets up the column records the readers need
// (SetupColumns) and starts and stops recording on the CPU's live channel
// driver.
//
// Process-wide, shared by all instances: the PipeFactory library (loaded by
// TraceInit from the folder it is given), the one factory and the one
// channel server (made on first need, released by ReleaseAll), the one
// WebScopeEventHandler (channel and configuration events), and the table of
// 1024 instance slots, whose index is the instance's handle.
//
// Threads: the table and the factory state have a lock of their own. The
// table holds each instance by shared_ptr; a trace record holds one too, so
// that an instance outlives its slot while a reading worker still uses it and
// ends on whichever thread lets go of it last. Every call into an instance's
// decoder is made under the instance's own lock, so that the reading worker
// and the views may use one decoder from two threads.
//
// Saving and reopening an instance's trace as a trace data file (".tdf"):
// the engine's header section "TraceQX" 20 (the CPU, receiver, program and
// clock a file trace's decoder is rebuilt from), the decoder's own sections,
// and the service's section "QXWebScope" 1 (device, core and use cases), in
// that order (trace_app_files.cpp).
//
// Operations that answer a text answer "" on success and the reason
// otherwise. Lines go to the trace log ("CTraceApp: ", "CTRACE %p: ").
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cpu_descriptor.h"
#include "trace_position.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChannelDriver;
class CChannelServer;
class CDeviceConfigManager;
class CFmtrIn;
class CPipeFactory;
class CProgramDataSource;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace Json {
class Value;
}  // namespace Json

class WebLumenToolsNotificationIF;
class WebScopeEventHandler;

// One decoder column as SetupColumns records it.
struct TraceColumn {
    std::uint32_t kind = 0;
    std::uint32_t bitSize = 0;  // 48 for a text column
    std::string name;
    std::string description;
    std::string extraText;
    std::uint32_t offset = 0;    // in a decoded row
    std::uint32_t byteSize = 0;  // 6 for a text column
    std::uint64_t valueMask = 0;
    std::uint32_t validByte = 0;
    bool isText = false;
    std::uint8_t validBit = 0;
    std::string sizeText;  // "Size = <byte size>"
};

// The path of a saved trace data file, for the file form of
// CTraceApp::CreateDecoder.
struct TraceDataFilePath {
    std::string path;
};

class CTraceApp {
public:
    static constexpr int kInstanceSlots = 1024;

    // Process-wide state.

    // Opens the trace log, makes the event handler for the engine (replacing
    // an earlier one, which lives on for the listeners it was given to) and
    // loads folder + "PipeFactory.so" unless loaded; whether it is loaded.
    static bool TraceInit(const std::string& folder, WebLumenToolsNotificationIF* engine);
    // Destroys the instances whose decoder never completed, then releases the
    // channel server and the factory; the library stays loaded.
    static void ReleaseAll();
    // A new empty instance in the first empty slot: its handle; -1 when all
    // slots are taken.
    static int CreateInstance();
    // Empties the slot; the instance ends when its last holder lets go.
    static void DestroyInstance(int handle);
    // The instance of a slot, or empty.
    static std::shared_ptr<CTraceApp> GetInstance(int handle);
    // The factory, made first when there is none; null without the library.
    static Qx::Kel::Trace::CPipeFactory* getPipeFactory();
    static void CreatePipeFactory();
    static void DestroyPipeFactory();
    // The channel server, made and registered with the event handler on
    // first need; null when it cannot be had ("stand-alone mode").
    static Qx::Kel::Trace::CChannelServer* getChannelServer();
    static void DestroyChannelServer();
    // The current event handler; null before TraceInit.
    static WebScopeEventHandler* EventHandler();

    CTraceApp();
    // ShutdownDecoder.
    ~CTraceApp();
    CTraceApp(const CTraceApp&) = delete;
    CTraceApp& operator=(const CTraceApp&) = delete;

    // Whether a receiver of the channel server traces the CPU (an exact name
    // match); receiver then holds its name, else the last receiver's.
    bool GetReceiverName(const std::string& cpu, std::string& receiver);
    // The CPU's description, receiver ("None" without one), program file,
    // source path and live channel driver from the channel server.
    bool FillCPUInfoFromChannelServer(const std::string& cpu);
    // The live decoder of a CPU that FillCPUInfoFromChannelServer filled.
    std::string CreateDecoder(const std::string& cpu);
    // The decoder of a saved trace data file over a file channel driver: the
    // file's header read, its program file asked for through the file dialog
    // when it is gone, the decoder's sections and the configuration loaded.
    std::string CreateDecoder(const TraceDataFilePath& file);
    std::string StartRecording();
    std::string StopRecording();
    // The decoder's columns: names appended, the arrays (one entry per
    // column) filled. Always true.
    bool SetupColumns(std::vector<std::string>& names, int* byteSizes, std::uint8_t* textFlags,
                      std::uint32_t* offsets, int* kinds);
    // Up to `samples` rows through the decoder's seek-read; 0 on failure.
    std::uint32_t DecodeTraceData(int seekType, int percentage, Qx::Kel::Trace::TracePosition start,
                                  std::uint32_t samples, std::uint8_t* data, std::uint8_t* valid,
                                  Qx::Kel::Trace::TracePosition* positions);
    // The text table of the last read.
    std::string GetStrings();
    bool isSTM();
    bool isITM();
    bool AreOverlaysSupported();
    void SetIsTDFFile(bool flag);
    void ResetDecoder();
    void ShutdownDecoder();

    // Trace data files (trace_app_files.cpp).

    // The whole file: SaveTraceFile, then the "QXWebScope" section of the
    // save information ("deviceId", "useCases" an array of texts, optional
    // "coreType" and "coreName"). False, with no file made, when the
    // information lacks a member or holds one of the wrong kind.
    bool SaveBinaryTraceFile(const std::string& path, const Json::Value& info);
    // The header section, then the decoder's sections (its SaveFile, under
    // the decoder lock, beside a reading worker).
    bool SaveTraceFile(const std::string& path);
    // A new file holding the "TraceQX" header section.
    bool WriteBinaryTraceHeader(const std::string& path);
    // Fills the instance from the file's header section (either layout);
    // reading stops at the first failed check, with what was filled so far.
    bool ReadBinaryTraceFile(const std::string& path);
    // The file's "QXWebScope" section as {"deviceId", "coreType",
    // "coreName", "useCases"}; false when there is none or a length or count
    // in it runs past its data.
    static bool GetTdfUseCaseInfo(const std::string& path, Json::Value& info);
    // Writes the text's length (u32) and bytes at the offset of the record
    // and advances the offset past them.
    static void AppendLengthPrefixedText(std::uint8_t* record, std::uint32_t& offset, const std::string& text);
    // At least four characters, "." fourth from the end, "tdf" in any case.
    static bool IsTdfFileName(const std::string& path);

    // The decoder's column count; 0 without a decoder.
    std::uint32_t DecoderColumnCount();
    bool HasDecoder();
    // Takes the instance's decoder lock, for a caller that uses m_pFmtrIn
    // itself.
    std::unique_lock<std::recursive_mutex> HoldDecoder() { return std::unique_lock<std::recursive_mutex>(lock_); }

    // Read directly by the engine.
    Qx::Kel::Trace::CFmtrIn* m_pFmtrIn = nullptr;
    std::string m_programFile;
    std::string m_receiverName;
    std::string m_sourcePath;
    double m_clockFrequency = 0;
    std::uint32_t m_programFileTime = 0;
    std::uint32_t m_timeStampColumn = 0;
    std::string m_traceDataFile;
    bool m_decoderReady = false;
    std::uint32_t m_columnCount = 0;
    std::uint32_t m_totalColumnBytes = 0;
    std::vector<TraceColumn> m_columns;
    std::string m_strings;
    std::unique_ptr<Qx::Kel::Trace::CpuDescriptor> m_cpuInfo;

private:
    // The clock frequency from the configuration manager's property.
    void ReadClock(const char* key);

    std::recursive_mutex lock_;
    std::string cpuName_;  // the CPU info's name points here
    Qx::Kel::Trace::CChannelDriver* liveDriver_ = nullptr;
    Qx::Kel::Trace::CChannelDriver* fileDriver_ = nullptr;
    Qx::Kel::Trace::CDeviceConfigManager* configManager_ = nullptr;
    Qx::Kel::Trace::CProgramDataSource* programData_ = nullptr;
};
