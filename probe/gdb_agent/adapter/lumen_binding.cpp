// The adapter's use of lumen: the process environment prepared from the
// library's folder and its "pathinfo.ini", the job manager bound from the
// library, and the choice of hardware breakpoint support at each connect.
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "adapter/gdb_ktf_adapter.h"
#include "adapter/lumen_call.h"
#include "lumen_tools.h"
#include "platform/dynamic_library.h"
#include "pyl_ktf_driver.h"
#include "system/agent_display.h"
#include "uConfig.h"
#include "uEnvironment.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr const char kLumenLibrary[] = "lumen.dll";
// PATH entries are joined with a colon, as on POSIX systems.
constexpr char kPathListSeparator = ':';

// The set-up changes process-wide variables, and adapters connect from their
// own server threads.
std::mutex& JobManagerCreationLock()
{
    // A function-local static is built once, on first use, even when threads race to it. All
    // adapters in the process therefore share one lock.
    static std::mutex lock;
    return lock;
}

// The folder of the loaded lumen library without its trailing separator, as
// the loader named the file (links not resolved); "" when it cannot be told.
std::string LumenFolder()
{
    const std::string path = Platform::LoadedLibraryPath(kLumenLibrary);
    // For "/opt/lumen/lumen.dll" this gives "/opt/lumen". A path with no slash, including an empty
    // one, gives an empty string.
    const std::string::size_type separator = path.rfind('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

void GdbKtfAdapter::SetEnvironment()
{
    // A non-empty LUMEN_BIN marks the environment as already prepared, which keeps PATH from being
    // extended again at each connect. No line here sets it by name, so it comes from outside or
    // from an entry in pathinfo.ini. The test relies on GetVariable giving an empty string, not
    // null, for an unset variable.
    if (*QX_KEL::uEnvironment::GetVariable("LUMEN_BIN") != '\0') {
        const std::string path = QX_KEL::uEnvironment::GetVariable("PATH");
        if (!path.empty()) {
            QX_KEL::uEnvironment::SetVariable("PATH", path.c_str());
        }
        Show(kStepLevel, "Reusing environment from previous session.");
        return;
    }
    // Held until the set-up ends, so that the folder stays the loaded one's.
    QX_KEL::uDll lumen(nullptr, -1);
    std::string folder;
    // The bare file name leaves the choice of folder to the loader's search. LumenFolder then asks
    // which file was really loaded.
    if (!lumen.OpenLibrary(kLumenLibrary)) {
        Show(kStepLevel, "Failed to load lumen library");
    } else {
        folder = LumenFolder();
    }
    Show(kStepLevel, "lumenBinDir" + folder);
    folder += '/';
    std::string report = "Setting up environment ... \n";
    try {
        QX_KEL::uConfig settings(QX_KEL::uConfig::kIni);
        settings.SetPath((folder + "pathinfo.ini").c_str());
        settings.Read();
        std::string path = QX_KEL::uEnvironment::GetVariable("PATH");
        // Each of these three lines puts its folder in front, so the last one added is searched
        // first: common/bin, DbgCore/bin, ofs, then the old PATH. The folders from the settings
        // follow at the end.
        path = folder + "ofs" + kPathListSeparator + path;
        path = folder + "../../../DbgCore/bin" + kPathListSeparator + path;
        path = folder + "../../../common/bin" + kPathListSeparator + path;
        std::vector<QX_KEL::uConfig::variable> variables;
        settings.GetVariables(variables);
        for (const QX_KEL::uConfig::variable& variable : variables) {
            // Values in the settings are relative to the library's folder: with "/opt/lumen/", an
            // entry "data" becomes "/opt/lumen/data". The result goes both into its own variable
            // and onto PATH.
            const std::string value = folder + settings.GetVariable(variable.name.c_str()).value;
            QX_KEL::uEnvironment::SetVariable(variable.name.c_str(), value.c_str());
            report += variable.name + "=" + value + "\n";
            path += kPathListSeparator + value;
        }
        report += path + "\n";
        // PATH is written last, so an exception while reading the settings leaves it unchanged.
        // Variables already set in the loop keep their new values.
        QX_KEL::uEnvironment::SetVariable("PATH", path.c_str());
    } catch (const std::runtime_error& error) {
        // The partly built report is replaced by the error. The exception ends here, so
        // CreateJobManager carries on and still tries to open the library.
        report = std::string("runtime error while setting up lumen : ") + error.what();
        Show(kStepLevel, std::string("Exception in SetEnvironment : ") + error.what() + ". ");
    }
    Show(kStepLevel, report);
}

Qx::Kel::Lumen::JobMgrIF* GdbKtfAdapter::CreateJobManager()
{
    // Held to the end of the function, so the environment set-up, the library load and the manager
    // calls of one adapter are not interleaved with another's.
    const std::lock_guard<std::mutex> hold(JobManagerCreationLock());
    // Has to come before the entry points are called, so that they run with the variables in
    // place.
    SetEnvironment();
    // The library stays loaded between connects, so a later connect goes straight to binding the
    // entry points.
    if (!lumenLibrary_.IsLoaded() && !lumenLibrary_.OpenLibrary(kLumenLibrary)) {
        Show(kStepLevel, std::string("Unable to load ") + kLumenLibrary + ".");
        return nullptr;
    }
    // The entry points in order, stopping at the first missing one; the
    // texts name two of them as the library's users always have.
    const auto bind = [this](const char* name, const char* shownName) {
        void* symbol = BindSymbol(lumenLibrary_, name);
        if (symbol == nullptr) {
            Show(kWarningLevel, std::string("Cannot find symbol ") + shownName + " in " + kLumenLibrary + ".");
        }
        return symbol;
    };
    const auto getManager = reinterpret_cast<GetlumenToolsMgrIF_t>(bind("GetlumenToolsMgrIF", "GetlumenToolsMgrIf"));
    if (getManager == nullptr) {
        return nullptr;
    }
    const auto getDatabaseManager =
        reinterpret_cast<GetlumenToolsDBMgrIFEx_t>(bind("GetlumenToolsDBMgrIFEx", "GetlumenToolsMgrIFEx"));
    if (getDatabaseManager == nullptr) {
        return nullptr;
    }
    const auto getJobManager =
        reinterpret_cast<GetlumenToolsJobMgrIF_t>(bind("GetlumenToolsJobMgrIF", "GetlumenToolsJobMgrIF"));
    if (getJobManager == nullptr) {
        return nullptr;
    }
    // Stays null unless every step below succeeds. An early return leaves just the lambda, and
    // LumenCall still reports true for it, so this pointer and not LumenCall's result tells
    // whether a manager was made.
    Qx::Kel::Lumen::JobMgrIF* jobManager = nullptr;
    LumenCall(kWarningLevel, "Exception during Job Manager creation: ", [&] {
        Show(kStepLevel, "Calling lumen Get lumenToolsManager");
        Qx::Kel::Lumen::lumenToolsMgrIF* manager = nullptr;
        getManager(&manager);
        if (manager == nullptr) {
            Show(kWarningLevel, "Failed to create a lumen manager");
            return;
        }
        TgtCpuInfo* cpuInfo = nullptr;
        // rootTarget_ must not be null here; ChooseHardwareBreakpoints checks it before calling. A
        // null cpuInfo skips the log line and is passed on as it is.
        rootTarget_->GetCpuInfo(&cpuInfo);
        if (cpuInfo != nullptr) {
            Show(kStepLevel, "CPUInfo: processor id=" + std::to_string(cpuInfo->GetProcessorId()) +
                                 ",type=" + std::to_string(cpuInfo->GetProcessorType()));
        }
        Qx::Kel::Lumen::lumenToolsDBMgrIF* databaseManager = nullptr;
        getDatabaseManager(cpuInfo, &databaseManager);
        // The database manager is not used further here, but the job manager is requested only
        // after it has been obtained.
        if (databaseManager == nullptr) {
            Show(kWarningLevel, "Failed to create a lumen database manager");
            return;
        }
        Show(kStepLevel, "Calling lumen Get Job Mgr");
        Qx::Kel::Lumen::JobMgrIF* created = nullptr;
        getJobManager(&created);
        if (created == nullptr) {
            Show(kWarningLevel, "Failed to create job manager.");
            return;
        }
        jobManager = created;
    });
    return jobManager;
}

// Tries lumen first and falls back to the driver. Both flags must be zero on entry, which
// AfterConnect sees to; then at most one is set, and neither when no support is found.
void GdbKtfAdapter::ChooseHardwareBreakpoints()
{
    if (rootTarget_ != nullptr) {
        jobManager_ = CreateJobManager();
        // The target is added only when a manager exists. If AddTarget throws, LumenCall returns
        // false and the driver is tried instead, yet jobManager_ stays set, so
        // useLumenBreakpoints_ is the one to test for lumen support.
        if (jobManager_ != nullptr &&
            LumenCall(kWarningLevel, "Exception while adding target to lumen manager: ",
                      [&] { targetId_ = jobManager_->AddTarget(rootTarget_); })) {
            useLumenBreakpoints_ = 1;
            Show(kWarningLevel, "Using lumen hardware breakpoint support.");
        }
    }
    if (useLumenBreakpoints_ == 0) {
        const int32_t kinds = rootDriver_->GetHardwareBreakpointKinds();
        Show(kStepLevel, "Types of hwbps supported by driver: " + std::to_string(kinds));
        // One supported kind is enough. Zero or a negative count leaves both flags clear, and the
        // connect still goes on.
        if (kinds >= 1) {
            useDriverBreakpoints_ = 1;
            Show(kWarningLevel, "Using driver hardware breakpoint support.");
        } else {
            Show(kWarningLevel, "Warning: Hardware breakpoint support not found.");
        }
    }
}

}  // namespace PYL_GDB_AGENT
