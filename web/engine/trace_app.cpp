// The trace application: the process-wide PipeFactory state and the
// instances' live decoders, columns, reads and recording.
#include "trace_app.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "SetUpTraceLogging.h"
#include "channel_server.h"
#include "device_config_manager.h"
#include "dll_load.h"
#include "fmtr_in.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "trace_log.h"
#include "web_scope_event_handler.h"

namespace {

using Qx::Kel::Lumen::lumenToolsErrorIF;
using Qx::Kel::Trace::CPipeFactory;
using QX_KEL::uLogger;
using TraceAppLog::ErrorToStderr;

constexpr const char* kLibraryName = "PipeFactory.so";

// The state all instances share. Never destroyed: instances may end on a
// reading worker's thread while the process exits.
struct ProcessState {
    std::recursive_mutex lock;  // the library, the factory, the server, the handler
    void* library = nullptr;
    CPipeFactory* factory = nullptr;
    Qx::Kel::Trace::CChannelServer* server = nullptr;
    WebScopeEventHandler* handler = nullptr;
    // Every handler made: the channel server and the managers keep the one
    // they were given, so a replaced handler lives on.
    std::vector<std::unique_ptr<WebScopeEventHandler>> handlers;
    std::mutex tableLock;
    std::shared_ptr<CTraceApp> table[CTraceApp::kInstanceSlots];
};

ProcessState& State()
{
    static ProcessState& state = *new ProcessState;
    return state;
}


// The trace logging set-up (once per process) and the trace log opened;
// nothing of it may fail the caller.
void OpenTraceLog()
{
    try {
        QX_KEL::SetUpTraceLogging();
    } catch (...) {
        // Trace goes on without its log.
    }
}

template <typename Function>
Function Bind(void* library, const char* name)
{
    return reinterpret_cast<Function>(dll_symbol(library, name));
}

}  // namespace

bool CTraceApp::TraceInit(const std::string& folder, WebLumenToolsNotificationIF* engine)
{
    OpenTraceLog();
    ProcessState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    TRACE_LOG(uLogger::kMessage, "CTraceApp: TraceInit()");
    state.handlers.push_back(std::make_unique<WebScopeEventHandler>(engine));
    state.handler = state.handlers.back().get();
    if (state.library != nullptr) {
        return true;
    }
    const std::string path = folder + kLibraryName;
    state.library = dll_load(path.c_str());
    if (state.library == nullptr) {
        ErrorToStderr("CTraceApp: Couldn't load PipeFactory.so!\n");
        TRACE_LOG(uLogger::kError, "CTraceApp: Couldn't load PipeFactory.so!");
        return false;
    }
    const std::lock_guard<std::mutex> holdTable(state.tableLock);
    for (std::shared_ptr<CTraceApp>& slot : state.table) {
        slot.reset();
    }
    return true;
}

WebScopeEventHandler* CTraceApp::EventHandler()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    return State().handler;
}

void CTraceApp::CreatePipeFactory()
{
    ProcessState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    TRACE_LOG(uLogger::kMessage, "CTraceApp: CreatePipeFactory(): entering.");
    try {
        const auto create = state.library == nullptr
                                ? nullptr
                                : Bind<Qx::Kel::Trace::CreatePipeFactoryFunction>(state.library,
                                                                                  Qx::Kel::Trace::kCreatePipeFactory);
        state.factory = create == nullptr ? nullptr : create();
        if (state.factory == nullptr) {
            ErrorToStderr("CTraceApp: Couldn't create PipeFactory instance!\n");
            TRACE_LOG(uLogger::kError, "CTraceApp: CreatePipeFactory(): Couldn't create PipeFactory instance!");
        } else {
            TRACE_LOG(uLogger::kMessage, "CTraceApp: CreatePipeFactory(): successful.");
        }
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "CTraceApp: CreatePipeFactory(): %s", error.GetErrorText());
        state.factory = nullptr;
    } catch (...) {
        TRACE_LOG(uLogger::kError, "CTraceApp: CreatePipeFactory(): Unexpected exception - caught possible crash!");
        state.factory = nullptr;
    }
}

CPipeFactory* CTraceApp::getPipeFactory()
{
    ProcessState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    if (state.factory == nullptr) {
        CreatePipeFactory();
    }
    return state.factory;
}

void CTraceApp::DestroyPipeFactory()
{
    ProcessState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    TRACE_LOG(uLogger::kMessage, "CTraceApp: DestroyPipeFactory(): entering.");
    if (state.factory == nullptr) {
        return;
    }
    try {
        const auto destroy = Bind<Qx::Kel::Trace::DestroyPipeFactoryFunction>(state.library,
                                                                              Qx::Kel::Trace::kDestroyPipeFactory);
        if (destroy != nullptr) {
            destroy(state.factory);
        }
        state.factory = nullptr;
        TRACE_LOG(uLogger::kMessage, "CTraceApp: DestroyFactory(): successful.");
    } catch (...) {
        TRACE_LOG(uLogger::kError, "CTraceApp: DestroyFactory(): Unexpected exception - caught possible crash!");
        state.factory = nullptr;
    }
}

Qx::Kel::Trace::CChannelServer* CTraceApp::getChannelServer()
{
    ProcessState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    if (state.server != nullptr) {
        return state.server;
    }
    OpenTraceLog();
    if (state.factory == nullptr) {
        CreatePipeFactory();
        if (state.factory == nullptr) {
            return nullptr;
        }
    }
    TRACE_LOG(uLogger::kMessage, "CTraceApp: getChannelServer(): Creating ChannelServer.");
    try {
        state.factory->CreateChannelServer(&state.server, false);
    } catch (const lumenToolsErrorIF&) {
        TRACE_LOG(uLogger::kMessage,
                  "CTraceApp: GetChannelServer(): ChannelServer unavailable. Operating in stand-alone mode.");
        state.server = nullptr;
        return nullptr;
    } catch (...) {
        TRACE_LOG(uLogger::kError, "CTraceApp: GetChannelServer(): Unexpected exception - caught possible crash on "
                                   "pipeFactory->CreateChannelServer()!");
        state.server = nullptr;
        return nullptr;
    }
    if (state.server == nullptr) {
        return nullptr;
    }
    try {
        state.server->RegisterForEvents(state.handler);
    } catch (...) {
        TRACE_LOG(uLogger::kError, "CTraceApp: GetChannelServer(): Unexpected exception - caught possible crash on "
                                   "channelServer->RegisterForEvents()!");
    }
    return state.server;
}

void CTraceApp::DestroyChannelServer()
{
    ProcessState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    TRACE_LOG(uLogger::kMessage, "CTraceApp: DestroyChannelServer(): entering.");
    if (state.server == nullptr) {
        return;
    }
    try {
        if (state.factory != nullptr) {
            state.factory->DestroyChannelServer(state.server, false);
        }
        TRACE_LOG(uLogger::kMessage, "CTraceApp: DestroyChannelServer() successful.");
    } catch (...) {
        TRACE_LOG(uLogger::kError, "CTraceApp: DestroyChannelServer(): Unexpected exception - caught possible crash "
                                   "on pipeFactory->DestroyChannelServer()!");
    }
    state.server = nullptr;
}

void CTraceApp::ReleaseAll()
{
    ProcessState& state = State();
    std::vector<std::shared_ptr<CTraceApp>> unfinished;
    {
        const std::lock_guard<std::mutex> hold(state.tableLock);
        for (std::shared_ptr<CTraceApp>& slot : state.table) {
            if (slot && !slot->m_decoderReady) {
                unfinished.push_back(std::move(slot));
                slot.reset();
            }
        }
    }
    // Ended outside the table's lock: their decoders go back to the factory.
    unfinished.clear();
    DestroyChannelServer();
    DestroyPipeFactory();
}

int CTraceApp::CreateInstance()
{
    ProcessState& state = State();
    const std::lock_guard<std::mutex> hold(state.tableLock);
    for (int handle = 0; handle < kInstanceSlots; ++handle) {
        if (!state.table[handle]) {
            state.table[handle] = std::make_shared<CTraceApp>();
            return handle;
        }
    }
    return -1;
}

void CTraceApp::DestroyInstance(int handle)
{
    if (handle < 0 || handle >= kInstanceSlots) {
        return;
    }
    std::shared_ptr<CTraceApp> instance;
    {
        const std::lock_guard<std::mutex> hold(State().tableLock);
        instance.swap(State().table[handle]);
    }
}

std::shared_ptr<CTraceApp> CTraceApp::GetInstance(int handle)
{
    if (handle < 0 || handle >= kInstanceSlots) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> hold(State().tableLock);
    return State().table[handle];
}

CTraceApp::CTraceApp() = default;

CTraceApp::~CTraceApp()
{
    try {
        ShutdownDecoder();
    } catch (...) {
        // The factory answers for its decoder; the instance goes all the same.
    }
}

bool CTraceApp::GetReceiverName(const std::string& cpu, std::string& receiver)
{
    Qx::Kel::Trace::CChannelServer* const server = getChannelServer();
    if (server == nullptr) {
        return false;
    }
    int receivers = 0;
    try {
        receivers = server->GetNumRcvrs();
    } catch (...) {
        TRACE_LOG(uLogger::kError, "CTraceApp: GetReceiverName(): Unexpected exception - caught possible crash on "
                                   "channelServer->GetNumRcvrs()!");
        return false;
    }
    for (int index = 0; index < receivers; ++index) {
        std::string second;
        std::vector<std::string> cpus;
        server->GetRcvrInfo(index, receiver, second, cpus);
        for (const std::string& name : cpus) {
            if (name == cpu) {
                return true;
            }
        }
    }
    return false;
}

bool CTraceApp::FillCPUInfoFromChannelServer(const std::string& cpu)
{
    Qx::Kel::Trace::CChannelServer* const server = getChannelServer();
    if (server == nullptr) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: Channel Server does not exist!", static_cast<void*>(this));
        return false;
    }
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    m_cpuInfo = std::make_unique<Qx::Kel::Trace::CpuDescriptor>();
    try {
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: FillCPUInfoFromChannelServer(): GetTracingCpuInfo()",
                  static_cast<void*>(this));
        server->GetTracingCpuInfo(cpu.c_str(), m_cpuInfo.get());
        cpuName_ = cpu;
        m_cpuInfo->name = cpuName_.c_str();
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: FillCPUInfoFromChannelServer(): GetReceiverName()",
                  static_cast<void*>(this));
        if (!GetReceiverName(cpu, m_receiverName)) {
            TRACE_LOG(uLogger::kMessage, "CTRACE %p: FillCPUInfoFromChannelServer(): Receiver name for CPU not found.",
                      static_cast<void*>(this));
            m_receiverName = "None";
        }
        server->GetOutFile(cpu.c_str(), m_programFile);
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: FillCPUInfoFromChannelServer(): GetSourcePaths()",
                  static_cast<void*>(this));
        server->GetSourcePaths(cpu.c_str(), m_sourcePath);
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: FillCPUInfoFromChannelServer(): GetChannelDriver()",
                  static_cast<void*>(this));
        server->GetChannelDriver(cpu.c_str(), &liveDriver_);
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: FillCPUInfoFromChannelServer(): lumenTools Exception: %s",
                  static_cast<void*>(this), error.GetErrorText());
        return false;
    } catch (...) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: FillCPUInfoFromChannelServer(): Unexpected exception - caught possible "
                                   "crash!",
                  static_cast<void*>(this));
        return false;
    }
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: FillCPUInfoFromChannelServer(): Done!", static_cast<void*>(this));
    return true;
}

void CTraceApp::ReadClock(const char* key)
{
    if (configManager_ == nullptr) {
        return;
    }
    TracePropertyValue value;
    if (!configManager_->GetProperty(key, value)) {
        return;
    }
    if (value.kind == TracePropertyValue::kNumber) {
        m_clockFrequency = value.number;
    } else if (value.kind == TracePropertyValue::kText) {
        m_clockFrequency = std::strtod(value.text.c_str(), nullptr);
    }
}

std::string CTraceApp::CreateDecoder(const std::string& cpu)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    void* const self = this;
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(%s): Entering", self, cpu.c_str());
    CPipeFactory* const factory = getPipeFactory();
    if (factory == nullptr) {
        return "Could not create Pipe Factory";
    }
    const char* outFile = m_programFile.c_str();
    if (m_programFile.empty()) {
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(%s): No out file available.", self, cpu.c_str());
        outFile = nullptr;
    }
    try {
        factory->CreateDecoder(liveDriver_, m_receiverName.c_str(), m_cpuInfo.get(), outFile, &m_pFmtrIn);
        factory->LookupProgramDataSource(m_pFmtrIn, &programData_);
        factory->LookupDeviceConfigManager(m_pFmtrIn, &configManager_);
        if (isSTM()) {
            ReadClock("STM_RIVO_target_clock_hz");
        } else if (isITM()) {
            ReadClock("Timing Clock Frequency");
        }
        if (AreOverlaysSupported()) {
            SetIsTDFFile(false);
        }
        if (configManager_ != nullptr) {
            configManager_->SetDeviceConfigEvents(EventHandler());
            configManager_->LoadConfigurationLive();
        }
    } catch (const lumenToolsErrorIF& error) {
        const std::string text = error.GetErrorText();
        TRACE_LOG(uLogger::kError, "CTRACE %p: Exception during initializing: %s", self, text.c_str());
        ShutdownDecoder();
        return text;
    }
    m_decoderReady = true;
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: CreateDecoder(%s): Successfully completed.", self, cpu.c_str());
    return "";
}

namespace {

// Start or stop on the live channel driver.
std::string Record(void* self, Qx::Kel::Trace::CChannelDriver* driver, bool start)
{
    if (driver == nullptr) {
        return "";
    }
    try {
        if (start) {
            driver->StartRecording(false);
        } else {
            driver->StopRecording();
        }
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: %s!", self, error.GetErrorText());
        return error.GetErrorText();
    } catch (...) {
        if (start) {
            TRACE_LOG(uLogger::kError,
                      "CTRACE %p: StartRecording(): Unexpected exception - caught possible crash on "
                      "channelDriver->StartRecording()!",
                      self);
        } else {
            TRACE_LOG(uLogger::kError,
                      "CTRACE %p: StopRecording(): Unexpected exception - caught possible crash on "
                      "channelDriver->StopRecording()!",
                      self);
        }
        return "Unexpected exception";
    }
    return "";
}

}  // namespace

std::string CTraceApp::StartRecording()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return Record(this, liveDriver_, true);
}

std::string CTraceApp::StopRecording()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return Record(this, liveDriver_, false);
}

bool CTraceApp::SetupColumns(std::vector<std::string>& names, int* byteSizes, std::uint8_t* textFlags,
                             std::uint32_t* offsets, int* kinds)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    int count = 0;
    m_pFmtrIn->GetNumberOfColumns(&count);
    m_columnCount = count < 0 ? 0 : static_cast<std::uint32_t>(count);
    m_columns.assign(m_columnCount, TraceColumn{});
    for (std::uint32_t i = 0; i < m_columnCount; ++i) {
        TraceColumn& column = m_columns[i];
        int kind = 0;
        int bits = 0;
        bool isText = false;
        m_pFmtrIn->GetColumnInfo(static_cast<int>(i), &kind, &bits, &isText, column.name, column.description,
                                 column.extraText);
        m_pFmtrIn->AddColumn(static_cast<int>(i), isText);
        column.kind = static_cast<std::uint32_t>(kind);
        column.isText = isText;
        kinds[i] = kind;
        names.push_back(column.name);
        textFlags[i] = isText ? 1 : 0;
        column.offset = m_totalColumnBytes;
        offsets[i] = column.offset;
        if (isText) {
            column.bitSize = 48;
            column.byteSize = 6;
        } else {
            column.bitSize = static_cast<std::uint32_t>(bits);
            int bytes = 0;
            m_pFmtrIn->GetColumnByteSize(column.bitSize, &bytes);
            column.byteSize = static_cast<std::uint32_t>(bytes);
        }
        byteSizes[i] = static_cast<int>(column.byteSize);
        column.valueMask = column.bitSize == 0    ? 0
                           : column.bitSize >= 64 ? ~std::uint64_t{0}
                                                  : ~std::uint64_t{0} >> (64 - column.bitSize);
        column.validByte = i / 8;
        column.validBit = static_cast<std::uint8_t>(1u << (i % 8));
        if ((kind == 59 || kind == 81 || kind == 82) && column.byteSize == 8) {
            m_timeStampColumn = i;
        }
        column.sizeText = "Size = " + std::to_string(column.byteSize);
        m_totalColumnBytes += column.byteSize;
    }
    return true;
}

std::uint32_t CTraceApp::DecodeTraceData(int seekType, int /*percentage*/, Qx::Kel::Trace::TracePosition start,
                                         std::uint32_t samples, std::uint8_t* data, std::uint8_t* valid,
                                         Qx::Kel::Trace::TracePosition* positions)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    void* const self = this;
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: DecodeTraceData(): Entering", self);
    if (m_pFmtrIn == nullptr) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: DecodeTraceData(): Error - decoder not instantiated!", self);
        return 0;
    }
    if (data == nullptr || valid == nullptr || positions == nullptr) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: DecodeTraceData(): Error - Decoded data buffers not allocated!", self);
        return 0;
    }
    TRACE_LOG(uLogger::kMessage,
              "CTRACE %p: Calling SeekRead(): m_pFmtrIn=%p, seekPosition=%d, percentage=%d, numberOfSamples=%d, "
              "dataBuffer=%p, tracePositionBuffer=%p, validBuffer=%p, m_strings=%p",
              self, static_cast<void*>(m_pFmtrIn), seekType, 0, static_cast<int>(samples), static_cast<void*>(data),
              static_cast<void*>(positions), static_cast<void*>(valid), static_cast<void*>(&m_strings));
    unsigned read = 0;
    try {
        m_pFmtrIn->SeekRead(static_cast<Qx::Kel::Trace::eTraceSeek>(seekType), 0, &start, samples, &read, data,
                            positions, valid, m_strings);
    } catch (const char* text) {
        const std::string line = std::string("SeekRead error: ") + (text != nullptr ? text : "") + "\n";
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: %s", self, line.c_str());
        read = 0;
    } catch (const lumenToolsErrorIF& error) {
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: %s", self, (std::string("Error: ") + error.GetErrorText()).c_str());
        read = 0;
    }
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: Returned from SeekRead().", self);
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: DecodeTraceData(): Done.", self);
    return read;
}

std::string CTraceApp::GetStrings()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return m_strings;
}

namespace {

// IsStmTrace or IsItmTrace of the factory, with its log lines.
bool AskTraceKind(void* self, const char* name, Qx::Kel::Trace::CpuDescriptor* cpu, const std::string& receiver,
                  const std::string& traceFile,
                  bool (CPipeFactory::*ask)(Qx::Kel::Trace::CpuDescriptor*, const char*, const char*))
{
    CPipeFactory* const factory = cpu == nullptr ? nullptr : CTraceApp::getPipeFactory();
    if (factory == nullptr) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: %s(): Error - CPUInfo not instantiated!", self, name);
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: %s(): returned false", self, name);
        return false;
    }
    const bool answer =
        (factory->*ask)(cpu, receiver.c_str(), traceFile.empty() ? nullptr : traceFile.c_str());
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: %s(): returned %s", self, name, answer ? "true" : "false");
    return answer;
}

}  // namespace

bool CTraceApp::isSTM()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return AskTraceKind(this, "isSTM", m_cpuInfo.get(), m_receiverName, m_traceDataFile, &CPipeFactory::IsStmTrace);
}

bool CTraceApp::isITM()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return AskTraceKind(this, "isITM", m_cpuInfo.get(), m_receiverName, m_traceDataFile, &CPipeFactory::IsItmTrace);
}

bool CTraceApp::AreOverlaysSupported()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: Entering AreOverlaysSupported(): pFmtrIn = %p", static_cast<void*>(this),
              static_cast<void*>(m_pFmtrIn));
    if (m_pFmtrIn == nullptr) {
        TRACE_LOG(uLogger::kMessage, "CTRACE %p: AreOverlaysSupported(): Warning - decoder not instantiated!",
                  static_cast<void*>(this));
        return false;
    }
    return m_pFmtrIn->GetOverlayInfo() != nullptr;
}

void CTraceApp::SetIsTDFFile(bool flag)
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (m_pFmtrIn == nullptr) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: SetIsTDFFile(): Error - decoder not instantiated!",
                  static_cast<void*>(this));
        return;
    }
    if (m_pFmtrIn->GetOverlayInfo() == nullptr) {
        TRACE_LOG(uLogger::kError, "CTRACE %p: SetIsTDFFile(): Error - overlayInfo not instantiated!",
                  static_cast<void*>(this));
        return;
    }
    // The file companion has no slot for the flag: it learns whether it
    // serves a saved file from its decoder's set-up (CFmtrInInit::Init).
    static_cast<void>(flag);
}

void CTraceApp::ResetDecoder()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: ResetDecoder(): Entering...", static_cast<void*>(this));
    m_columns.clear();
    m_columnCount = 0;
    m_totalColumnBytes = 0;
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: ResetDecoder(): Exit.", static_cast<void*>(this));
}

void CTraceApp::ShutdownDecoder()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    void* const self = this;
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: ShutdownDecoder(): Entering...", self);
    ResetDecoder();
    CPipeFactory* const factory = getPipeFactory();
    if (factory != nullptr) {
        if (m_pFmtrIn != nullptr) {
            TRACE_LOG(uLogger::kMessage, "CTRACE %p: ShutdownDecoder(): Calling getPipeFactory()->DestroyDecoder()",
                      self);
            try {
                factory->DestroyDecoder(m_pFmtrIn);
                TRACE_LOG(uLogger::kMessage,
                          "CTRACE %p: ShutdownDecoder(): Returned from getPipeFactory()->DestroyDecoder()", self);
            } catch (const lumenToolsErrorIF& error) {
                TRACE_LOG(uLogger::kError, "CTRACE %p: DestroyDecoder() failed: %s", self, error.GetErrorText());
            } catch (...) {
                TRACE_LOG(uLogger::kError,
                          "CTRACE %p: DestroyDecoder(): Unexpected exception - caught possible crash on "
                          "pipeFactory->DestroyDecoder()",
                          self);
            }
        }
        m_pFmtrIn = nullptr;
        configManager_ = nullptr;
        m_cpuInfo.reset();
        if (fileDriver_ != nullptr) {
            TRACE_LOG(uLogger::kMessage,
                      "CTRACE %p: ShutdownDecoder(): Calling getPipeFactory()->DestroyFileChannelDriver()", self);
            factory->DestroyFileChannelDriver(fileDriver_);
            TRACE_LOG(uLogger::kMessage,
                      "CTRACE %p: ShutdownDecoder(): Returned from getPipeFactory()->DestroyFileChannelDriver()",
                      self);
            fileDriver_ = nullptr;
        }
    }
    TRACE_LOG(uLogger::kMessage, "CTRACE %p: ShutdownDecoder(): Exiting.", self);
}

std::uint32_t CTraceApp::DecoderColumnCount()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (m_pFmtrIn == nullptr) {
        return 0;
    }
    int count = 0;
    m_pFmtrIn->GetNumberOfColumns(&count);
    return count < 0 ? 0 : static_cast<std::uint32_t>(count);
}

bool CTraceApp::HasDecoder()
{
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return m_pFmtrIn != nullptr;
}
