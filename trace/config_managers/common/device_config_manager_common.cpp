#include "device_config_manager_common.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "SetUpTraceLogging.h"
#include "channel_server.h"
#include "config_manager_log.h"
#include "cpu_descriptor.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "platform/filesystem.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

std::string UpperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::toupper(character)); });
    return text;
}

// The file's modification time; 0 when its status cannot be read (a program
// file that is not built yet).
std::int64_t ModificationTimeOrZero(const std::string& path)
{
    return Platform::FileModificationTime(path).value_or(0);
}

}  // namespace

bool MatchCpuName(const std::string& knownName, const std::string& wantedName)
{
    const std::string known = UpperCase(knownName);
    const std::string wanted = UpperCase(wantedName);
    for (std::string::size_type start = 0; start < wanted.size(); ++start) {
        if (known.find(wanted.data() + start, 0, wanted.size() - start) != std::string::npos) {
            return true;
        }
    }
    return false;
}

CDeviceConfigManagerCommon::CDeviceConfigManagerCommon(const char* const* cpuRecord, CChipIdLookup* identifier)
    : cpuRecord_(cpuRecord), identifier_(identifier)
{
    QX_KEL::SetUpTraceLogging();
}

CDeviceConfigManagerCommon::~CDeviceConfigManagerCommon()
{
    if (channelServer_ == nullptr || pipeFactory_ == nullptr) {
        return;
    }
    try {
        LogConfigManagerMessage("DCM: Destroying Channel Server ");
        CChannelServer* server = channelServer_;
        channelServer_ = nullptr;
        pipeFactory_->DestroyChannelServer(server, false);
        const auto destroy =
            pipeFactoryLibrary_.GetFunction<DestroyPipeFactoryFunction>(kDestroyPipeFactory);
        if (destroy != nullptr) {
            destroy(pipeFactory_);
        }
        pipeFactoryLibrary_.Unload();
    } catch (...) {
        // The manager is going; nothing is left to report the failure to.
    }
}

std::string CDeviceConfigManagerCommon::CpuName() const
{
    return *cpuRecord_ != nullptr ? std::string(*cpuRecord_) : std::string();
}

bool CDeviceConfigManagerCommon::CpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision,
                                         std::string& cpuName) const
{
    const auto* record = reinterpret_cast<const CpuDescriptor*>(cpuRecord_);
    if (cpuId != nullptr) {
        *cpuId = record->cpuId;
    }
    if (siliconRevision != nullptr) {
        *siliconRevision = record->kind;
    }
    cpuName = CpuName();
    return true;
}

bool CDeviceConfigManagerCommon::AttachChannelServer()
{
    if (channelServer_ != nullptr) {
        return true;
    }
    LogConfigManagerMessage("DCM: Loading factory DLL - %s ", kPipeFactoryLibrary);
    if (pipeFactory_ == nullptr) {
        if (!pipeFactoryLibrary_.FindAndLoad(kPipeFactoryLibrary, -1)) {
            return false;
        }
        const auto create =
            pipeFactoryLibrary_.GetFunction<CreatePipeFactoryFunction>(kCreatePipeFactory);
        if (create == nullptr) {
            LogConfigManagerError("STM DCM: Cannot get Pipe Facotry Dll ");
            return false;
        }
        LogConfigManagerMessage("STM DCM: Creating Pipe factory");
        try {
            pipeFactory_ = create();
        } catch (...) {
            LogConfigManagerError("STM DCM: Exception in creating pipe factory object ");
            return false;
        }
    }
    if (pipeFactory_ != nullptr) {
        try {
            // Connect only: the manager joins the channel server of the live
            // system and never makes one.
            pipeFactory_->CreateChannelServer(&channelServer_, true);
            LogConfigManagerMessage("stm DCM: Done -creating/Connecting Channel Server ");
        } catch (...) {
            channelServer_ = nullptr;
            LogConfigManagerError("STM DCM: Exception in creating Channel Server ");
            return false;
        }
    }
    if (channelServer_ != nullptr) {
        live_ = true;
    }
    return channelServer_ != nullptr;
}

bool CDeviceConfigManagerCommon::RefreshFromLiveSystem()
{
    if (channelServer_ == nullptr) {
        return false;
    }
    try {
        std::vector<std::string> names;
        channelServer_->GetAttachedCores(names);
        for (const std::string& name : names) {
            currentOutFile_.clear();
            channelServer_->GetOutFile(name.c_str(), currentOutFile_);
            LogConfigManagerMessage("DCM: live system CPU = %s; OutFile=%s", name.c_str(), currentOutFile_.c_str());
            auto record = std::make_unique<OutFileRecord>(
                OutFileRecord{currentOutFile_, ModificationTimeOrZero(currentOutFile_)});
            const auto known = std::find(cpuNames_.begin(), cpuNames_.end(), name);
            if (known != cpuNames_.end()) {
                outFiles_[static_cast<std::size_t>(known - cpuNames_.begin())] = std::move(record);
            } else {
                cpuNames_.push_back(name);
                outFiles_.push_back(std::move(record));
            }
        }
    } catch (const Lumen::lumenToolsErrorIF&) {
        return false;
    }
    return true;
}

bool CDeviceConfigManagerCommon::OutFile(const std::string& cpuName, std::string& path)
{
    RefreshFromLiveSystem();
    auto found = std::find(cpuNames_.begin(), cpuNames_.end(), cpuName);
    if (found == cpuNames_.end()) {
        found = std::find_if(cpuNames_.begin(), cpuNames_.end(),
                             [&](const std::string& known) { return known.find(cpuName) != std::string::npos; });
    }
    if (found == cpuNames_.end()) {
        found = std::find_if(cpuNames_.begin(), cpuNames_.end(),
                             [&](const std::string& known) { return MatchCpuName(known, cpuName); });
    }
    if (found != cpuNames_.end()) {
        path = outFiles_[static_cast<std::size_t>(found - cpuNames_.begin())]->path;
        return true;
    }
    std::string answer;
    if (events_ != nullptr) {
        events_->RequestFile("Application for " + cpuName, 0, answer);
    }
    const std::optional<std::int64_t> time = Platform::FileModificationTime(answer);
    if (!time) {
        return false;
    }
    cpuNames_.push_back(cpuName);
    outFiles_.push_back(std::make_unique<OutFileRecord>(OutFileRecord{answer, *time}));
    path = answer;
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
