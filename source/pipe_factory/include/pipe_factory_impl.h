// The older pipe factory: builds each piece of a trace pipeline from a
// library chosen out of a constant table by library kind, CPU family and
// receiver name, loaded once and kept until the factory goes. Channel
// servers come from the outside library EMUCD, file channel drivers from
// VedraFileChannelDriver.
//
// The platform factory keeps one as its delegate for the CPUs the session
// knows only as legacy devices. Failures are thrown as
// Qx::Kel::Lumen::lumenToolsError with title "Pipe Factory".
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "uDll.h"
#include "uMutex.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChipIdLookup;
class CDataSourceBillow;
class CDeviceConfigManager;
class CFmtrInInit;
class CProgramDataSourceCoffIF;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

// What a library of the table makes.
enum DllType : int {
    DLL_CHANNEL_SERVER = 1,         // ConnectChannelServer, CreateChannelServer, DestroyChannelServer
    DLL_FILE_CHANNEL_DRIVER = 2,    // CreateChannelDriver, DestroyChannelDriver
    DLL_DECODER = 3,                // CreateFmtrIn, DestroyFmtrIn
    DLL_DATA_SOURCE = 4,            // CreateDataSource, DestroyDataSource
    DLL_PROGRAM_DATA_SOURCE = 5,    // CreatePrgDataSrc, DestroyPrgDataSrc
    DLL_DEVICE_CONFIG_MANAGER = 6,  // CreateDeviceConfigManager, DestroyDeviceConfigManager
    DLL_ZEL_DATA_SOURCE = 7,        // as DLL_DATA_SOURCE
};

struct DllTableRow {
    // Base name, without extension.
    const char* library;
    int dllType;
    const char* receiverSupport;
    // A CPU family code, or a subfamily code that stands for its family.
    std::uint32_t familySupport;
};

// The libraries of the older factory; a lookup looks only at rows of its own
// type, in this order.
extern const std::array<DllTableRow, 85> DllTable;

// The first row of the type that scores 3: 2 for family 0, else 1 plus 1 for
// the row's family; plus 1 for a null receiver or one equal to the row's
// (case-sensitive). Null when no row scores 3.
const DllTableRow* FindDllTableRow(int dllType, std::uint32_t familySupport, const char* receiverSupport);

// The family a CPU's libraries are looked up under: its family, or for an
// Arm CPU of the system-trace or Cortex-M subfamily that subfamily.
std::uint32_t LookupFamily(const Qx::Kel::Trace::CpuDescriptor& cpu);

// The pieces of one decoder the older factory assembled, kept until the
// decoder is destroyed; every piece goes back to the library of the row it
// was made from.
struct DecoderRecord {
    Qx::Kel::Trace::CFmtrInInit* decoder = nullptr;
    std::string receiverName;
    Qx::Kel::Trace::CDataSourceBillow* dataSource = nullptr;
    // Null for system-trace and Cortex-M CPUs.
    Qx::Kel::Trace::CProgramDataSourceCoffIF* programDataSource = nullptr;
    Qx::Kel::Trace::CDeviceConfigManager* configManager = nullptr;
    Qx::Kel::Trace::CChipIdLookup* chipIdLookup = nullptr;
    std::uint32_t lookupFamily = 0;
    // DLL_DATA_SOURCE or DLL_ZEL_DATA_SOURCE.
    int dataSourceType = DLL_DATA_SOURCE;
};

// Logs "Pipe Factory: <text>" to the trace-side log as an error record and
// throws the error with title "Pipe Factory".
[[noreturn]] void ThrowPipeFactoryError(const std::string& text,
                                        Qx::Kel::Lumen::lumenToolsErrorIF::Severity_Type severity);

class PipeFactoryImpl : public Qx::Kel::Trace::CPipeFactory {
public:
    // Sets up the environment, then the trace-side log.
    PipeFactoryImpl();
    // Unloads the libraries in name order; the pieces still alive are left
    // alone.
    ~PipeFactoryImpl() override;

    PipeFactoryImpl(const PipeFactoryImpl&) = delete;
    PipeFactoryImpl& operator=(const PipeFactoryImpl&) = delete;

    // EMUCD's channel server: attached to in connect-only mode, else made;
    // one for the factory, counted once per call.
    void CreateChannelServer(Qx::Kel::Trace::CChannelServer** server, bool connectOnly) override;
    // Counts one call less (to 0 when forced) and gives the server back to
    // EMUCD at 0. A server that is not the factory's is ignored.
    void DestroyChannelServer(Qx::Kel::Trace::CChannelServer* server, bool forced) override;
    void CreateFileChannelDriver(Qx::Kel::Trace::CChannelDriver** driver) override;
    void DestroyFileChannelDriver(Qx::Kel::Trace::CChannelDriver* driver) override;
    // A decoder for a CPU of a legacy device on one receiver, with its data
    // source, program data source, configuration manager and chip-id lookup
    // object, each from its library of the table. A failure destroys what
    // was made before it. CreateDecoder names no trace file.
    void CreateDecoder(Qx::Kel::Trace::CChannelDriver* driver, const char* receiverName,
                       Qx::Kel::Trace::CpuDescriptor* cpu, const char* programFile,
                       Qx::Kel::Trace::CFmtrIn** decoder) override;
    void LookupProgramDataSource(Qx::Kel::Trace::CFmtrIn* decoder,
                                 Qx::Kel::Trace::CProgramDataSource** source) override;
    void LookupDeviceConfigManager(Qx::Kel::Trace::CFmtrIn* decoder,
                                   Qx::Kel::Trace::CDeviceConfigManager** manager) override;
    // Each piece is given back on its own: a failure is logged and the next
    // piece still goes. A decoder this factory did not make is ignored.
    void DestroyDecoder(Qx::Kel::Trace::CFmtrIn* decoder) override;
    void CreateDecoder2(Qx::Kel::Trace::CChannelDriver* driver, const char* receiverName,
                        Qx::Kel::Trace::CpuDescriptor* cpu, const char* programFile,
                        Qx::Kel::Trace::CFmtrIn** decoder, const char* traceFile) override;
    // The configuration file a decoder of a saved file that is no trace data
    // file loads.
    void SetText(const char* text) override;
    // The kind of trace by the CPU's family and subfamily alone; false for a
    // null CPU.
    bool IsArmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;
    bool IsStmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;
    bool IsItmTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;
    bool IsDspTrace(Qx::Kel::Trace::CpuDescriptor* cpu, const char* receiverName, const char* traceFile) override;

    // The library of the table's row for the lookup, loaded on first use
    // from the folder LUMEN_BIN names (else by the loader's search) and kept.
    // The working directory is never changed.
    void GetLibrary(int dllType, std::uint32_t familySupport, const char* receiverSupport, QX_KEL::uDll** library);

    // A new object of the ChipIdLookup library (loaded once), or null when
    // none can be made.
    Qx::Kel::Trace::CChipIdLookup* MakeChipIdLookup();
    // The family's configuration manager, listed in m_configManagers; null
    // when its library has no create entry point.
    void CreateConfigManager(const Qx::Kel::Trace::CpuDescriptor* cpu, Qx::Kel::Trace::CChipIdLookup* chipIdLookup,
                             Qx::Kel::Trace::CDeviceConfigManager** manager, std::uint32_t lookupFamily);
    // Only a listed manager is destroyed.
    void DestroyConfigManager(Qx::Kel::Trace::CDeviceConfigManager* manager, std::uint32_t lookupFamily);
    // Decoders made and not yet destroyed.
    std::size_t DecoderCount() const { return m_decoders.size(); }

    // The environment set-up, with the reuse record on the trace-side log.
    static void SetEnvironment();

    // CreateChannelServer calls of the process not yet matched by
    // DestroyChannelServer.
    static std::int32_t ChannelServerReferences();

protected:
    std::map<std::string, std::unique_ptr<QX_KEL::uDll>> m_libraries;
    Qx::Kel::Trace::CChannelServer* m_channelServer = nullptr;
    // Made for decoders and not yet destroyed.
    std::list<Qx::Kel::Trace::CDeviceConfigManager*> m_configManagers;
    QX_KEL::uDll m_chipIdLibrary;
    std::map<Qx::Kel::Trace::CFmtrIn*, std::unique_ptr<DecoderRecord>> m_decoders;
    std::string m_configFile;
    // Guards the channel server and the library cache (recursive:
    // the channel-server operations load their library while they hold it).
    QX_KEL::uMutex m_lock;

private:
    // The pieces of a decoder, each given back on its own.
    enum class DecoderPiece { Decoder, DataSource, ProgramDataSource, ConfigManager, ChipIdLookup };
    // Gives the piece back to its library and clears it in the record; a
    // failure is logged, not raised.
    void ReleaseDecoderPiece(DecoderRecord& record, DecoderPiece piece);
    // Live settings for a live channel; in saved-file mode the trace data
    // file's own, or for any other name the factory's configuration file.
    void LoadDecoderConfiguration(Qx::Kel::Trace::CDeviceConfigManager& manager, bool savedFileMode,
                                  const char* traceFile);
    // Whether the manager answers "ZEL_Protocol" as a set flag.
    static bool ZelProtocolSet(Qx::Kel::Trace::CDeviceConfigManager& manager);

    // Counts one release (every call's when forced) and answers the count
    // it leaves, below 0 for a release nobody matched; the count itself
    // stays at 0 or above.
    static std::int32_t ReleaseChannelServerReference(bool forced);

    // One count for the process, whichever factory made the server: each
    // factory's lock guards only its own server, so the count is atomic.
    static std::atomic<std::int32_t> m_CSRefCount;
};
