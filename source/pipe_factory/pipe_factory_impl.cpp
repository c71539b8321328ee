#include "pipe_factory_impl.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "SetUpTraceLogging.h"
#include "channel_server.h"
#include "cpu_descriptor.h"
#include "device_numbers.h"
#include "emucd.h"
#include "library_entry.h"
#include "pipe_environment.h"
#include "platform/dynamic_library.h"
#include "receiver_plugin.h"
#include "uEnvironment.h"
#include "uLogManager.h"
#include "vedra_file_channel_driver.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::CpuDescriptor;

using EvxTrace::Address;

// The library's file in the folder, for a load by path.
std::string LibraryInFolder(const std::string& folder, const char* name)
{
    return folder + "/" + Platform::LibraryFileName(name);
}

}  // namespace

std::atomic<std::int32_t> PipeFactoryImpl::m_CSRefCount{0};

void ThrowPipeFactoryError(const std::string& text, lumenToolsErrorIF::Severity_Type severity)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "Pipe Factory: %s", text.c_str());
    throw lumenToolsError("Pipe Factory", text, severity);
}

PipeFactoryImpl::PipeFactoryImpl()
{
    SetEnvironment();
    QX_KEL::SetUpTraceLogging();
}

PipeFactoryImpl::~PipeFactoryImpl()
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: ~PipeFactoryImpl");
    if (!m_configManagers.empty()) {
        log.PrintLine(QX_KEL::uLogger::kError, "Pipe Factory: Error mismatch between create/destroy decoder calls (%d)",
                      static_cast<int>(m_configManagers.size()));
    }
    try {
        for (auto& [name, library] : m_libraries) {
            library->Unload();
            library.reset();
        }
        m_libraries.clear();
        if (m_chipIdLibrary.IsLoaded()) {
            m_chipIdLibrary.Unload();
        }
    } catch (...) {
        // Nothing may leave a destructor; what is left unloaded goes with the process.
    }
}

void PipeFactoryImpl::SetEnvironment()
{
    EvxTrace::SetUpPipeEnvironment([] {
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage,
                                                  "Pipe Factory: Reusing environment from previous session.");
    });
}

std::int32_t PipeFactoryImpl::ChannelServerReferences()
{
    return m_CSRefCount.load();
}

std::int32_t PipeFactoryImpl::ReleaseChannelServerReference(bool forced)
{
    std::int32_t count = m_CSRefCount.load();
    std::int32_t left = 0;
    do {
        left = forced ? 0 : count - 1;
    } while (!m_CSRefCount.compare_exchange_weak(count, std::max(left, 0)));
    return left;
}

void PipeFactoryImpl::GetLibrary(int dllType, std::uint32_t familySupport, const char* receiverSupport,
                                 QX_KEL::uDll** library)
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    if (library != nullptr) {
        *library = nullptr;
    }
    log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: dlltype=%d, familySupport=%d, receiverSupport=%s",
                  dllType, static_cast<int>(familySupport), receiverSupport != nullptr ? receiverSupport : "(null)");
    const DllTableRow* row = FindDllTableRow(dllType, familySupport, receiverSupport);
    if (row == nullptr) {
        ThrowPipeFactoryError("Unknown DLL type. Bad installation", lumenToolsError::Fatal);
    }
    log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: Processing library: --%s--", row->library);
    // The platform factory's channel server and its decoders reach this
    // factory from different threads: the cache is changed under the lock.
    const QX_KEL::uMutexLock hold(m_lock);
    const auto cached = m_libraries.find(row->library);
    if (cached != m_libraries.end()) {
        log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: %s found in list.", row->library);
        if (library != nullptr) {
            *library = cached->second.get();
        }
        return;
    }
    // The installation folder comes first, as a path: changing the working
    // directory instead would move it under every thread of the host.
    const std::string folder = QX_KEL::uEnvironment::GetVariable("LUMEN_BIN");
    const std::string cannotLoad = std::string("Cannot load library: ") + row->library;
    auto loaded = std::make_unique<QX_KEL::uDll>(nullptr, -1);
    std::string tried = Platform::LibraryFileName(row->library);
    if (!folder.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            ThrowPipeFactoryError(cannotLoad + "\nPath: " + folder + " is not a folder", lumenToolsError::Fatal);
        }
        tried = LibraryInFolder(folder, row->library);
        if (!std::filesystem::exists(tried, error)) {
            tried = Platform::LibraryFileName(row->library);
        }
    }
    const bool byPath = tried.find('/') != std::string::npos;
    if (!(byPath ? loaded->Load(tried.c_str(), -1) : loaded->FindAndLoad(row->library, -1))) {
        ThrowPipeFactoryError(cannotLoad + "\nPath: " + tried, lumenToolsError::Fatal);
    }
    log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: process library: --%s--", row->library);
    QX_KEL::uDll* kept = loaded.get();
    m_libraries.emplace(row->library, std::move(loaded));
    if (library != nullptr) {
        *library = kept;
    }
}

void PipeFactoryImpl::CreateChannelServer(CChannelServer** server, bool connectOnly)
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: calling CreateChannelServer  m_channelServer=0x%llx",
                  Address(m_channelServer));
    std::int32_t references = 0;
    {
        const QX_KEL::uMutexLock hold(m_lock);
        if (m_channelServer == nullptr) {
            SetEnvironment();
            QX_KEL::uDll* library = nullptr;
            GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &library);
            const char* entryName = connectOnly ? Qx::Kel::Trace::kConnectChannelServer
                                                : Qx::Kel::Trace::kCreateChannelServer;
            log.PrintLine(QX_KEL::uLogger::kMessage, "%s",
                          connectOnly ? "Pipe Factory: CreateChannelServer  - connect existing"
                                      : "Pipe Factory: CreateChannelServer  - create new");
            const auto entry = library->GetFunction<Qx::Kel::Trace::CreateChannelServerFunction>(entryName);
            if (entry == nullptr) {
                ThrowPipeFactoryError("No channel server interface available.", lumenToolsError::Fatal);
            }
            CChannelServer* made = nullptr;
            try {
                made = entry();
            } catch (lumenToolsErrorIF& error) {
                ThrowPipeFactoryError(error.GetErrorText(),
                                      connectOnly ? lumenToolsError::Error : lumenToolsError::Fatal);
            }
            if (made == nullptr) {
                ThrowPipeFactoryError("Channel server creation failed.", lumenToolsError::Fatal);
            }
            m_channelServer = made;
        }
        if (server != nullptr) {
            *server = m_channelServer;
        }
        references = ++m_CSRefCount;
    }
    log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: CreateChannelServer  - m_CSRefCount=%d", references);
}

void PipeFactoryImpl::DestroyChannelServer(CChannelServer* server, bool forced)
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    log.PrintLine(QX_KEL::uLogger::kMessage,
                  "Pipe Factory: DestroyChannelServer forced=%d pChannelServer=0x%llx  m_channelServer=0x%llx.",
                  forced ? 1 : 0, Address(server), Address(m_channelServer));
    const QX_KEL::uMutexLock hold(m_lock);
    if (server != m_channelServer) {
        return;
    }
    QX_KEL::uDll* library = nullptr;
    GetLibrary(DLL_CHANNEL_SERVER, 0, nullptr, &library);
    const std::int32_t references = ReleaseChannelServerReference(forced);
    log.PrintLine(QX_KEL::uLogger::kMessage, "Pipe Factory: DestroyChannelServer m_CSRefCount=%d.", references);
    if (references == 0) {
        const auto destroy = library->GetFunction<Qx::Kel::Trace::DestroyChannelServerFunction>(
            Qx::Kel::Trace::kDestroyChannelServer);
        if (destroy != nullptr) {
            try {
                destroy(m_channelServer);
            } catch (...) {
                // The server is gone for the factory either way.
            }
        }
        m_channelServer = nullptr;
    }
}

void PipeFactoryImpl::CreateFileChannelDriver(CChannelDriver** driver)
{
    SetEnvironment();
    QX_KEL::uDll* library = nullptr;
    GetLibrary(DLL_FILE_CHANNEL_DRIVER, 0, nullptr, &library);
    const auto create = library->GetFunction<Qx::Kel::Trace::CreateChannelDriverFunction>(
        Qx::Kel::Trace::kCreateChannelDriver);
    if (create == nullptr) {
        ThrowPipeFactoryError("No file channel driver interface available.", lumenToolsError::Fatal);
    }
    CChannelDriver* made = nullptr;
    try {
        made = create("");
    } catch (lumenToolsErrorIF& error) {
        ThrowPipeFactoryError(error.GetErrorText(), lumenToolsError::Fatal);
    }
    if (made == nullptr) {
        ThrowPipeFactoryError("File channel driver creation failed.", lumenToolsError::Fatal);
    }
    if (driver != nullptr) {
        *driver = made;
    }
}

void PipeFactoryImpl::DestroyFileChannelDriver(CChannelDriver* driver)
{
    QX_KEL::uDll* library = nullptr;
    GetLibrary(DLL_FILE_CHANNEL_DRIVER, 0, nullptr, &library);
    const auto destroy = library->GetFunction<Qx::Kel::Trace::DestroyChannelDriverFunction>(
        Qx::Kel::Trace::kDestroyChannelDriver);
    if (destroy == nullptr) {
        return;
    }
    try {
        destroy(driver);
    } catch (lumenToolsErrorIF& error) {
        ThrowPipeFactoryError(error.GetErrorText(), lumenToolsError::Fatal);
    }
}

void PipeFactoryImpl::SetText(const char* text)
{
    m_configFile = text != nullptr ? text : "";
}

bool PipeFactoryImpl::IsStmTrace(CpuDescriptor* cpu, const char* /*receiverName*/, const char* /*traceFile*/)
{
    return cpu != nullptr && cpu->family == EvxTrace::CPU_FAMILY_ARM &&
           cpu->subfamily == EvxTrace::CPU_SUBFAMILY_SYSTRACE;
}

bool PipeFactoryImpl::IsItmTrace(CpuDescriptor* cpu, const char* /*receiverName*/, const char* /*traceFile*/)
{
    return cpu != nullptr && cpu->family == EvxTrace::CPU_FAMILY_ARM &&
           cpu->subfamily == EvxTrace::CPU_SUBFAMILY_CORTEX_M;
}

bool PipeFactoryImpl::IsArmTrace(CpuDescriptor* cpu, const char* receiverName, const char* traceFile)
{
    return cpu != nullptr && !IsStmTrace(cpu, receiverName, traceFile) && !IsItmTrace(cpu, receiverName, traceFile) &&
           cpu->family == EvxTrace::CPU_FAMILY_ARM;
}

bool PipeFactoryImpl::IsDspTrace(CpuDescriptor* cpu, const char* receiverName, const char* traceFile)
{
    return cpu != nullptr && !IsItmTrace(cpu, receiverName, traceFile) && !IsStmTrace(cpu, receiverName, traceFile) &&
           !IsArmTrace(cpu, receiverName, traceFile);
}

std::uint32_t LookupFamily(const CpuDescriptor& cpu)
{
    if (cpu.family == EvxTrace::CPU_FAMILY_ARM &&
        (cpu.subfamily == EvxTrace::CPU_SUBFAMILY_SYSTRACE || cpu.subfamily == EvxTrace::CPU_SUBFAMILY_CORTEX_M)) {
        return cpu.subfamily;
    }
    return cpu.family;
}
