// Program object files by handle: the out-file registry serves fronts with
// and without engine alike.
#include <string>

#include "front_pattern.h"
#include "object_file_info.h"
#include "out_file_registry.h"

namespace AsyncInterface {

boost::unique_lock<boost::mutex> WebScope::EngineLockIfAny()
{
    return engine != nullptr ? boost::unique_lock<boost::mutex>(engine->EngineLock())
                             : boost::unique_lock<boost::mutex>();
}

void WebScope::GetOutFileHandle(const std::string& path, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetOutFileHandle(%s)", path.c_str());
    const boost::unique_lock<boost::mutex> engineHold = EngineLockIfAny();
    const std::int32_t handle = OutFileRegistry::Instance().GetOutFileHandle(path);
    if (handle == 0) {
        Answer(error, "Failed to get out file handle for file '" + path + "'");
        return;
    }
    Answer(success, static_cast<std::uint32_t>(handle));
}

void WebScope::ReleaseOutFileHandle(std::uint32_t handle, const UIntCallback& success)
{
    QX_FRONT_CALLING("ReleaseOutFileHandle(%u)", handle);
    const boost::unique_lock<boost::mutex> engineHold = EngineLockIfAny();
    OutFileRegistry::Instance().ReleaseOutFileHandle(static_cast<std::int32_t>(handle));
    Answer(success, handle);
}

void WebScope::GetSymbolValue(std::uint32_t handle, const std::string& name, const UInt64Callback& success,
                              const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetSymbolValue(%u, %s)", handle, name.c_str());
    const boost::unique_lock<boost::mutex> engineHold = EngineLockIfAny();
    const ObjectFileInfo* const info = OutFileRegistry::Instance().GetObjectFileInfo(static_cast<std::int32_t>(handle));
    if (info == nullptr) {
        Answer(error, "Failed to get out file info object");
        return;
    }
    std::uint64_t value = 0;
    if (!info->GetSymbolValue(name, value)) {
        Answer(error, "No value for symbol '" + name + "'");
        return;
    }
    Answer(success, value);
}

}  // namespace AsyncInterface
