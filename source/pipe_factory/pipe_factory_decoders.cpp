// The older factory's decoders: a decoder with its data source, program data
// source, configuration manager and chip-id lookup object, each made by the
// library the table names for the CPU's lookup family and the receiver, and
// given back to the same library.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "chip_id_lookup.h"
#include "cpu_descriptor.h"
#include "data_source.h"
#include "device_config_manager.h"
#include "device_numbers.h"
#include "fmtr_in.h"
#include "pipe_factory_impl.h"
#include "program_data_source.h"
#include "receiver_names.h"
#include "receiver_plugin.h"
#include "uLogManager.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::CDataSourceBillow;
using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::CFmtrIn;
using Qx::Kel::Trace::CFmtrInInit;
using Qx::Kel::Trace::CProgramDataSource;
using Qx::Kel::Trace::CProgramDataSourceCoffIF;
using Qx::Kel::Trace::CpuDescriptor;

using CreatePrgDataSrcFunction = CProgramDataSourceCoffIF* (*)();
using DestroyPrgDataSrcFunction = void (*)(CProgramDataSourceCoffIF*);
constexpr const char* kCreatePrgDataSrc = "CreatePrgDataSrc";
constexpr const char* kDestroyPrgDataSrc = "DestroyPrgDataSrc";

// The attribute a saved-file driver refuses with its unsupported error.
constexpr const char* kSavedFileProbe = "DUMMY";
constexpr const char* kSavedFileErrorTitle = "Vedra file channel driver";
constexpr const char* kSavedFileErrorText = "Vedra file channel driver doesn't support";

constexpr const char* kZelProperty = "ZEL_Protocol";

void Log(int flags, const char* format, const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(flags, format, text);
}

void Message(const char* text)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "%s", text);
}

bool Given(const char* text)
{
    return text != nullptr && *text != '\0';
}

bool AcceptedReceiver(const std::string& name)
{
    return name == EvxTrace::Trace::kEtbReceiverName || name == EvxTrace::Trace::kTracePodReceiverName ||
           name == EvxTrace::Trace::kGen2ReceiverName || name == EvxTrace::Trace::kVantaTraceReceiverName ||
           name == "SWO Trace";
}

// A driver over a saved file answers the probe with exactly its unsupported
// error; any other answer is a live channel.
bool SavedFileMode(CChannelDriver* driver)
{
    if (driver == nullptr) {
        return false;
    }
    try {
        Qx::Kel::Trace::TraceAttribute attribute{kSavedFileProbe, 0, nullptr};
        driver->GetAttribute(kSavedFileProbe, attribute);
    } catch (lumenToolsErrorIF& error) {
        const char* title = error.GetTitle();
        const char* text = error.GetErrorText();
        return error.GetSeverity() == lumenToolsError::Information && title != nullptr &&
               std::strcmp(title, kSavedFileErrorTitle) == 0 && text != nullptr &&
               std::strcmp(text, kSavedFileErrorText) == 0;
    } catch (...) {
    }
    return false;
}

bool WithoutProgramSource(std::uint32_t lookupFamily)
{
    return lookupFamily == EvxTrace::CPU_SUBFAMILY_SYSTRACE || lookupFamily == EvxTrace::CPU_SUBFAMILY_CORTEX_M;
}

// Calls an entry point; an error it raises is raised again, Fatal, with its
// text.
template <typename Call>
auto CallEntry(Call&& call) -> decltype(call())
{
    try {
        return call();
    } catch (lumenToolsErrorIF& error) {
        ThrowPipeFactoryError(error.GetErrorText(), lumenToolsError::Fatal);
    }
}

// One piece of a decoder given back; a failure is logged with the piece's
// text and stops nothing else.
template <typename Release>
void ReleasePiece(const char* failureFormat, Release&& release)
{
    try {
        release();
    } catch (lumenToolsErrorIF& error) {
        Log(QX_KEL::uLogger::kError, failureFormat, error.GetErrorText());
    }
}

}  // namespace

void PipeFactoryImpl::ReleaseDecoderPiece(DecoderRecord& record, DecoderPiece piece)
{
    const char* receiver = record.receiverName.c_str();
    QX_KEL::uDll* library = nullptr;
    switch (piece) {
    case DecoderPiece::Decoder:
        if (record.decoder == nullptr) {
            return;
        }
        ReleasePiece("Pipe Factory: failed to destroy decoder : %s", [&] {
            GetLibrary(DLL_DECODER, record.lookupFamily, receiver, &library);
            if (const auto destroy = library->GetFunction<Qx::Kel::Trace::DestroyFmtrInFunction>(
                    Qx::Kel::Trace::kDestroyFmtrIn)) {
                destroy(record.decoder);
            }
        });
        record.decoder = nullptr;
        return;
    case DecoderPiece::DataSource:
        if (record.dataSource == nullptr) {
            return;
        }
        ReleasePiece("Pipe Factory: failed to destroy data source : %s", [&] {
            GetLibrary(record.dataSourceType, record.lookupFamily, receiver, &library);
            if (const auto destroy = library->GetFunction<Qx::Kel::Trace::DestroyDataSourceFunction>(
                    Qx::Kel::Trace::kDestroyDataSource)) {
                destroy(record.dataSource);
            }
        });
        record.dataSource = nullptr;
        return;
    case DecoderPiece::ProgramDataSource:
        if (record.programDataSource == nullptr) {
            return;
        }
        ReleasePiece("Pipe Factory: failed to destroy program data source : %s", [&] {
            GetLibrary(DLL_PROGRAM_DATA_SOURCE, record.lookupFamily, receiver, &library);
            if (const auto destroy = library->GetFunction<DestroyPrgDataSrcFunction>(kDestroyPrgDataSrc)) {
                destroy(record.programDataSource);
            }
        });
        record.programDataSource = nullptr;
        return;
    case DecoderPiece::ConfigManager:
        ReleasePiece("Pipe Factory: failed to destroy device config manager : %s",
                     [&] { DestroyConfigManager(record.configManager, record.lookupFamily); });
        record.configManager = nullptr;
        return;
    case DecoderPiece::ChipIdLookup:
        if (record.chipIdLookup == nullptr || !m_chipIdLibrary.IsLoaded()) {
            return;
        }
        ReleasePiece("Pipe Factory: failed to destroy device config manager : %s", [&] {
            Message("Pipe Factory: destroying Device Identifier");
            if (const auto destroy = m_chipIdLibrary.GetFunction<Qx::Kel::Trace::DestroyChipIdLookupFunction>(
                    Qx::Kel::Trace::kDestroyChipIdLookup)) {
                destroy(record.chipIdLookup, 0);
            }
        });
        record.chipIdLookup = nullptr;
        return;
    }
}

void PipeFactoryImpl::CreateDecoder(CChannelDriver* driver, const char* receiverName, CpuDescriptor* cpu,
                                    const char* programFile, CFmtrIn** decoder)
{
    CreateDecoder2(driver, receiverName, cpu, programFile, decoder, nullptr);
}

void PipeFactoryImpl::CreateDecoder2(CChannelDriver* driver, const char* receiverName, CpuDescriptor* cpu,
                                     const char* programFile, CFmtrIn** decoder, const char* traceFile)
{
    if (receiverName == nullptr) {
        ThrowPipeFactoryError("Null receiver name for create decoder.", lumenToolsError::Error);
    }
    if (cpu == nullptr) {
        ThrowPipeFactoryError("Null CPU info for create decoder.", lumenToolsError::Error);
    }
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage,
                                              "Pipe Factory: CreateDecoder rcvr name: %s; cpu name: %s\n",
                                              receiverName, cpu->name != nullptr ? cpu->name : "");
    const bool savedFileMode = SavedFileMode(driver);
    DecoderRecord parts;
    parts.receiverName = receiverName;
    parts.lookupFamily = LookupFamily(*cpu);
    if (!AcceptedReceiver(parts.receiverName)) {
        ThrowPipeFactoryError(std::string("Cannot create appropriate decoder. Receiver is not supported.") +
                                  receiverName,
                              lumenToolsError::Error);
    }
    if (driver == nullptr) {
        ThrowPipeFactoryError("Cannot create appropriate decoder. NULL channel driver provided.",
                              lumenToolsError::Error);
    }
    const bool withProgramSource = !WithoutProgramSource(parts.lookupFamily);
    if (withProgramSource && savedFileMode) {
        Log(QX_KEL::uLogger::kMessage, "Pipe Factory: Out file provided for creating decoder = %s.",
            programFile != nullptr ? programFile : "");
        std::FILE* check = programFile != nullptr ? std::fopen(programFile, "r") : nullptr;
        if (check == nullptr) {
            ThrowPipeFactoryError(std::string("Cannot read the specified out file for trace decoding.") +
                                      (programFile != nullptr ? programFile : ""),
                                  lumenToolsError::Error);
        }
        std::fclose(check);
    }

    // From here on a failure gives back what was made, newest first.
    try {
        try {
            parts.chipIdLookup = MakeChipIdLookup();
            CreateConfigManager(cpu, parts.chipIdLookup, &parts.configManager, parts.lookupFamily);
        } catch (lumenToolsErrorIF&) {
            QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "%s",
                                                      "Pipe Factory: Error in creating DeviceID or DeviceConfig");
            throw;
        }

        QX_KEL::uDll* library = nullptr;
        GetLibrary(DLL_DECODER, parts.lookupFamily, receiverName, &library);
        const auto createDecoder = library->GetFunction<Qx::Kel::Trace::CreateFmtrInFunction>(
            Qx::Kel::Trace::kCreateFmtrIn);
        parts.decoder = createDecoder != nullptr ? CallEntry(createDecoder) : nullptr;
        if (parts.decoder == nullptr) {
            ThrowPipeFactoryError("Decoder creation failed.", lumenToolsError::Fatal);
        }

        parts.dataSourceType = DLL_DATA_SOURCE;
        if (parts.configManager != nullptr) {
            LoadDecoderConfiguration(*parts.configManager, savedFileMode, traceFile);
            if (ZelProtocolSet(*parts.configManager)) {
                parts.dataSourceType = DLL_ZEL_DATA_SOURCE;
            }
        }

        GetLibrary(parts.dataSourceType, parts.lookupFamily, receiverName, &library);
        const auto createSource = library->GetFunction<Qx::Kel::Trace::CreateDataSourceFunction>(
            Qx::Kel::Trace::kCreateDataSource);
        parts.dataSource = createSource != nullptr ? CallEntry([&] { return createSource(""); }) : nullptr;
        if (withProgramSource) {
            GetLibrary(DLL_PROGRAM_DATA_SOURCE, parts.lookupFamily, receiverName, &library);
            const auto createProgram = library->GetFunction<CreatePrgDataSrcFunction>(kCreatePrgDataSrc);
            parts.programDataSource = createProgram != nullptr ? CallEntry(createProgram) : nullptr;
        }
        if (parts.dataSource == nullptr) {
            ThrowPipeFactoryError("PYLH Trace data source creation failed.", lumenToolsError::Fatal);
        }
        if (withProgramSource && parts.programDataSource == nullptr) {
            ThrowPipeFactoryError("COFF program data source creation failed.", lumenToolsError::Fatal);
        }

        if (parts.programDataSource != nullptr) {
            if (Given(programFile)) {
                parts.programDataSource->SetFileName(programFile);
            }
            parts.programDataSource->SetResolveOption(*cpu, Given(programFile) ? Qx::Kel::Trace::ResolveFromImage
                                                                                : Qx::Kel::Trace::ResolveFromTarget);
        }
        parts.dataSource->SetChannelDriver(driver);
        parts.decoder->Init(cpu, parts.dataSource, parts.programDataSource, savedFileMode);
        const unsigned configuration = 0;
        parts.decoder->InitConfiguration(&configuration);
        parts.decoder->SetChipIdLookup(parts.chipIdLookup);
        parts.decoder->InitDeviceConfigManager(parts.configManager);
    } catch (...) {
        for (DecoderPiece piece : {DecoderPiece::ProgramDataSource, DecoderPiece::DataSource, DecoderPiece::Decoder,
                                   DecoderPiece::ConfigManager, DecoderPiece::ChipIdLookup}) {
            ReleaseDecoderPiece(parts, piece);
        }
        throw;
    }

    CFmtrIn* made = parts.decoder;
    if (decoder != nullptr) {
        *decoder = made;
    }
    m_decoders[made] = std::make_unique<DecoderRecord>(std::move(parts));
}

void PipeFactoryImpl::LoadDecoderConfiguration(CDeviceConfigManager& manager, bool savedFileMode,
                                               const char* traceFile)
{
    if (!savedFileMode) {
        Message("Pipe Factory: Calling LoadConfigurationLive().");
        manager.LoadConfigurationLive();
    } else if (traceFile != nullptr) {
        // A trace data file carries its own configuration; any other name
        // stands for the factory's configuration file.
        const bool traceDataFile = std::strstr(traceFile, ".tdf") != nullptr;
        Log(QX_KEL::uLogger::kMessage, "Pipe Factory: Calling LoadConfiguration(%s).", traceFile);
        manager.LoadConfiguration(traceDataFile ? std::string(traceFile) : m_configFile,
                                  traceDataFile ? Qx::Kel::Trace::kFormattedCompressed
                                                : Qx::Kel::Trace::kConfigSettings);
    }
}

bool PipeFactoryImpl::ZelProtocolSet(CDeviceConfigManager& manager)
{
    Message("Pipe Factory: Query ZEL property.");
    TracePropertyValue value;
    if (!manager.GetProperty(kZelProperty, value) || value.kind != TracePropertyValue::kFlag) {
        return false;
    }
    const bool set = value.number != 0;
    Log(QX_KEL::uLogger::kMessage, "Pipe Factory: ZEL property is %s.", set ? "true" : "false");
    return set;
}

CChipIdLookup* PipeFactoryImpl::MakeChipIdLookup()
{
    Message("Pipe Factory: Creating device identifier.");
    try {
        if (!m_chipIdLibrary.IsLoaded() && !m_chipIdLibrary.FindAndLoad("ChipIdLookup", -1)) {
            return nullptr;
        }
        const auto create = m_chipIdLibrary.GetFunction<Qx::Kel::Trace::CreateChipIdLookupFunction>(
            Qx::Kel::Trace::kCreateChipIdLookup);
        CChipIdLookup* made = create != nullptr ? create() : nullptr;
        if (made != nullptr) {
            Message("Pipe Factory: Device identifier created.");
        }
        return made;
    } catch (...) {
        // The decoder goes on without a device identifier.
        return nullptr;
    }
}

void PipeFactoryImpl::CreateConfigManager(const CpuDescriptor* cpu, CChipIdLookup* chipIdLookup,
                                          CDeviceConfigManager** manager, std::uint32_t lookupFamily)
{
    *manager = nullptr;
    if (cpu == nullptr) {
        ThrowPipeFactoryError("NULL CPU Info provided to create device config manager. Creation failed.",
                              lumenToolsError::Fatal);
    }
    QX_KEL::uDll* library = nullptr;
    GetLibrary(DLL_DEVICE_CONFIG_MANAGER, lookupFamily, nullptr, &library);
    const auto create = library->GetFunction<Qx::Kel::Trace::CreateDeviceConfigManagerFunction>(
        Qx::Kel::Trace::kCreateDeviceConfigManager);
    if (create == nullptr) {
        return;
    }
    // The CPU record starts with the pointer to its name, as the managers
    // read it.
    CDeviceConfigManager* made =
        CallEntry([&] { return create(reinterpret_cast<const char* const*>(cpu), chipIdLookup); });
    if (made == nullptr) {
        ThrowPipeFactoryError("Device configuration creation failed.", lumenToolsError::Fatal);
    }
    m_configManagers.push_back(made);
    *manager = made;
}

void PipeFactoryImpl::DestroyConfigManager(CDeviceConfigManager* manager, std::uint32_t lookupFamily)
{
    if (manager == nullptr) {
        return;
    }
    QX_KEL::uDll* library = nullptr;
    GetLibrary(DLL_DEVICE_CONFIG_MANAGER, lookupFamily, nullptr, &library);
    const auto destroy = library->GetFunction<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
        Qx::Kel::Trace::kDestroyDeviceConfigManager);
    const auto listed = std::find(m_configManagers.begin(), m_configManagers.end(), manager);
    if (destroy == nullptr || listed == m_configManagers.end()) {
        return;
    }
    m_configManagers.erase(listed);
    Message("Pipe Factory: Found Configuration Manager to be destroyed");
    CallEntry([&] { destroy(manager); });
}

void PipeFactoryImpl::DestroyDecoder(CFmtrIn* decoder)
{
    if (decoder == nullptr) {
        ThrowPipeFactoryError("Cannot destroy NULL decoder instance.", lumenToolsError::Error);
    }
    const auto found = m_decoders.find(decoder);
    if (found == m_decoders.end()) {
        return;
    }
    std::unique_ptr<DecoderRecord> record = std::move(found->second);
    m_decoders.erase(found);
    for (DecoderPiece piece : {DecoderPiece::Decoder, DecoderPiece::DataSource, DecoderPiece::ProgramDataSource,
                               DecoderPiece::ConfigManager, DecoderPiece::ChipIdLookup}) {
        ReleaseDecoderPiece(*record, piece);
    }
}

void PipeFactoryImpl::LookupProgramDataSource(CFmtrIn* decoder, CProgramDataSource** source)
{
    const auto found = m_decoders.find(decoder);
    if (found == m_decoders.end()) {
        ThrowPipeFactoryError(
            "No program data source available. Either decoder is not initialized or invalid decoder instance.",
            lumenToolsError::Fatal);
    }
    if (source != nullptr) {
        *source = found->second->programDataSource;
    }
}

void PipeFactoryImpl::LookupDeviceConfigManager(CFmtrIn* decoder, CDeviceConfigManager** manager)
{
    const auto found = m_decoders.find(decoder);
    if (found == m_decoders.end()) {
        ThrowPipeFactoryError(
            "No Device Config Manager available. Either decoder is not initialized or invalid decoder instance.",
            lumenToolsError::Fatal);
    }
    if (manager != nullptr) {
        *manager = found->second->configManager;
    }
}
