// Execution profiles of traces, through the engine, and the profile
// databases by profile handle, which work without it: the profile-handle
// table takes its own lock, and each use of a record's database holds the
// record's inUse, so that a release on another connection waits for it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "front_pattern.h"
#include "profile_handle.h"

namespace AsyncInterface {

namespace {

constexpr const char* kNoHandle = " Failed to get handle";

// Calls use(database), which answers a database result, on the database of
// the profile handle while holding its record's inUse. The error text to
// answer: "" after a result of 0, missingPrefix + kNoHandle when the handle
// names no open record, else failurePrefix + the database's last error.
template <typename Use>
std::string UseProfile(std::uint32_t profileHandle, const char* missingPrefix, const char* failurePrefix,
                       const Use& use)
{
    const std::shared_ptr<ProfileHandle> record = ProfileHandle::Find(static_cast<std::int32_t>(profileHandle));
    if (!record) {
        return std::string(missingPrefix) + kNoHandle;
    }
    const std::lock_guard<std::mutex> hold(record->inUse);
    if (!record->db) {
        return std::string(missingPrefix) + kNoHandle;  // released meanwhile
    }
    if (use(*record->db) != 0) {
        return failurePrefix + record->db->GetLastError();
    }
    return std::string();
}

}  // namespace

void WebScope::SetTraceProcessor(std::uint32_t handle, const Json::Value& parameters, const UIntCallback& success,
                                 const ErrorCallback& error)
{
    QX_FRONT_CALLING("SetTraceProcessor");
    Standard(
        error, "SetTraceProcessor failed: ",
        [&] { return engine->SetTraceProcessor(static_cast<int>(handle), parameters); }, [&] { success(1u); });
}

void WebScope::ComputeExecutionProfile(std::uint32_t handle, const std::string& comments,
                                       const std::string& settings, const UIntCallback& success,
                                       const ErrorCallback& error)
{
    QX_FRONT_CALLING("ComputeExecutionProfile");
    Standard(
        error, "ComputeExecutionProfile failed: ",
        [&] { return engine->ComputeExecutionProfile(static_cast<int>(handle), comments, settings); },
        [&] { success(1u); });
}

void WebScope::GetProfileHandle(const std::string& path, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetProfileHandle(%s)", path.c_str());
    const std::shared_ptr<ProfileHandle> record =
        ProfileHandle::Create(static_cast<std::uint32_t>(instanceNumber), path);
    if (record->handle < 0) {
        // Never entered in the table: it goes with its last reference.
        ProfileHandle::Release(record);
        Answer(error, std::string("getProfileHandle failed") + kNoHandle);
        return;
    }
    Answer(success, static_cast<std::uint32_t>(record->handle));
}

void WebScope::ReleaseProfileHandle(std::uint32_t profileHandle, const UIntCallback& success,
                                    const ErrorCallback& error)
{
    QX_FRONT_CALLING("ReleaseProfileHandle(%u)", profileHandle);
    const std::shared_ptr<ProfileHandle> record = ProfileHandle::Find(static_cast<std::int32_t>(profileHandle));
    if (!record) {
        Answer(error, "ReleaseProfileHandle failed");
        return;
    }
    ProfileHandle::Release(record);
    Answer(success, profileHandle);
}

void WebScope::GetProfileData(std::uint32_t profileHandle, const Json::Value& query, const JsonCallback& success,
                              const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetProfileData(%u)", profileHandle);
    Json::Value table;
    const std::string failure =
        UseProfile(profileHandle, "getProfileData failed: ", "getProfileData failed: ",
                   [&](ProfileDB& database) { return database.GetProfileData(query, table); });
    if (failure.empty()) {
        Answer(success, table);
    } else {
        Answer(error, failure);
    }
}

void WebScope::GetProfileRuns(std::uint32_t profileHandle, const Json::Value& query, const JsonCallback& success,
                              const ErrorCallback& error)
{
    QX_FRONT_CALLING("GetProfileRuns(%u)", profileHandle);
    Json::Value table;
    const std::string failure =
        UseProfile(profileHandle, "getProfileRuns failed: ", "getProfileRuns failed: ",
                   [&](ProfileDB& database) { return database.getRuns(query, table); });
    if (failure.empty()) {
        Answer(success, table);
    } else {
        Answer(error, failure);
    }
}

void WebScope::DeleteProfileRun(std::uint32_t profileHandle, std::uint32_t runId, const UIntCallback& success,
                                const ErrorCallback& error)
{
    QX_FRONT_CALLING("DeleteProfileRun(%u, %u)", profileHandle, runId);
    const std::string failure =
        UseProfile(profileHandle, "getFileProfile failed: ", "deleteProfileRun failed: ",
                   [&](ProfileDB& database) { return database.DeleteRun(static_cast<std::int32_t>(runId)); });
    if (failure.empty()) {
        Answer(success, 1u);
    } else {
        Answer(error, failure);
    }
}

void WebScope::DeleteExecutable(std::uint32_t profileHandle, std::uint32_t executableId, const UIntCallback& success,
                                const ErrorCallback& error)
{
    QX_FRONT_CALLING("DeleteExecutable(%u, %u)", profileHandle, executableId);
    const std::string failure = UseProfile(
        profileHandle, "getFileProfile failed: ", "deleteExecutable failed: ",
        [&](ProfileDB& database) { return database.DeleteExecutable(static_cast<std::int32_t>(executableId)); });
    if (failure.empty()) {
        Answer(success, 1u);
    } else {
        Answer(error, failure);
    }
}

}  // namespace AsyncInterface
