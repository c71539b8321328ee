// The system events of an event-trace job, and the DSP configuration manager
// its event bits are described to.
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "EvxPropertyKit.h"
#include "event_codes.h"
#include "id_layouts.h"
#include "job_manager_internal.h"
#include "property_tree_helpers.h"
#include "uDll.h"
#include "uEnvironment.h"
#include "uString.h"

namespace TargetOperations {

using Qx::Kel::Trace::CDeviceConfigManager;
using ReferenceCounting::Held;

namespace {

constexpr const char* kConfigManagerLibrary = "SigprocDeviceConfigManager";

// The four hardware event bits of an event trace.
constexpr std::uint32_t kEventBits = 4;
// The configuration keeps at most this much of a bit's description.
constexpr std::size_t kDescriptionLength = 120;
constexpr std::uint32_t kTextValue = 6;
// SaveConfiguration's "key = value" text file.
constexpr std::int32_t kSettingsTextFile = 1;

constexpr std::int32_t kExternalCategory = 4;
constexpr std::int32_t kPredicationCategory = 5;
// Trace data an event trace records beside its events.
constexpr std::uint32_t kTimeStampItem = 59;
constexpr std::uint32_t kProgramAddressItem = 60;
constexpr std::uint32_t kWriteAddressItem = 64;
constexpr std::uint32_t kReadAddressItem = 66;

// The module's one configuration-manager library, and the CPU names its
// managers read through the pointers they were given. A manager may outlive
// the job manager that asked for it, so each CPU's name is kept here, with
// the pointer to it, for the life of the process (one entry per CPU name);
// the map never moves an entry, and the whole is never destroyed, so that a
// manager that ends at exit still finds its library and its name. The lock
// keeps one system-event configuration at a time.
struct ConfigManagerLibrary {
    std::recursive_mutex lock;
    QX_KEL::uDll library;
    std::map<std::string, const char*> cpuNames;
};

ConfigManagerLibrary& SigprocConfigManagerLibrary()
{
    static ConfigManagerLibrary& library = *new ConfigManagerLibrary;
    return library;
}

// Hands the manager back to its library when the configuration ends, also
// when it ends early.
class ManagerRelease {
public:
    ManagerRelease(QX_KEL::uDll& library, CDeviceConfigManager* manager) : library_(library), manager_(manager) {}
    ~ManagerRelease()
    {
        if (manager_ == nullptr) {
            return;
        }
        const auto destroy =
            library_.GetFunction<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
                Qx::Kel::Trace::kDestroyDeviceConfigManager);
        if (destroy == nullptr) {
            return;
        }
        try {
            destroy(manager_);
        } catch (...) {
            LogJobException("EVXOperationServer: Exception to call DestroyDeviceConfigManager()");
        }
    }
    ManagerRelease(const ManagerRelease&) = delete;
    ManagerRelease& operator=(const ManagerRelease&) = delete;

private:
    QX_KEL::uDll& library_;
    CDeviceConfigManager* manager_;
};

}  // namespace

CDeviceConfigManager* GetQ4xCfgMgr(JobManagerInterface& jobManager)
{
    ConfigManagerLibrary& shared = SigprocConfigManagerLibrary();
    const std::lock_guard<std::recursive_mutex> hold(shared.lock);
    const auto cpuName = shared.cpuNames.try_emplace(jobManager.cpuName_, nullptr).first;
    cpuName->second = cpuName->first.c_str();
    // Code is loaded from the configured folder by its path, never from the
    // working directory.
    std::string name = kConfigManagerLibrary;
    const std::string folder = QX_KEL::uEnvironment::GetVariable("LUMEN_BIN");
    if (!folder.empty()) {
        name = folder;
        QX_KEL::uEnvironment::AppendPath(name, kConfigManagerLibrary);
    }
    if (!shared.library.FindAndLoad(name.c_str(), -1)) {
        return nullptr;
    }
    const auto create =
        shared.library.GetFunction<Qx::Kel::Trace::CreateDeviceConfigManagerFunction>(
            Qx::Kel::Trace::kCreateDeviceConfigManager);
    return create != nullptr ? create(&cpuName->second, nullptr) : nullptr;
}

IStringProperty* JobManagerInterface::ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                                            JobErrorCallback* callback)
{
    ConfigManagerLibrary& shared = SigprocConfigManagerLibrary();
    const std::lock_guard<std::recursive_mutex> hold(shared.lock);

    IProperty* globalCategory = PropertyFind(root, "Global Category");
    const std::int32_t category = EvxTrace::EventCategoryCode(EvxTrace::GetPropertyText(globalCategory));
    if (category == 0) {
        ReportError("Unknown Event Category", callback);
        return nullptr;
    }
    const std::int32_t encoding = EvxTrace::IsPrioritizedEncoding(PropertyGetString(root, "Encoding Mode"));

    CDeviceConfigManager* manager = nullptr;
    try {
        manager = GetQ4xCfgMgr(*this);
    } catch (...) {
        LogJobException("EVXOperationServer: Exception to call GetQ4xCfgMgr()");
    }
    const ManagerRelease release(shared.library, manager);

    for (std::uint32_t bit = 0; bit < kEventBits; ++bit) {
        const std::string number = std::to_string(bit + 1);
        IProperty* list = PropertyFind(root, ("Event " + number).c_str());
        if (list == nullptr) {
            list = PropertyFind(root, ("Event Bit " + number).c_str());
        }
        if (list == nullptr) {
            continue;
        }
        std::vector<Held<IProperty>> entries;
        try {
            entries = EvxTrace::SubPropertiesOf(*list);
        } catch (...) {
            LogJobException("EVXOperationServer: Exception to call GetSubProperties()");
            return nullptr;
        }
        std::string description;
        // External and predication events are not collected from the bits.
        if (category <= 3) {
            for (const Held<IProperty>& entry : entries) {
                try {
                    GetEventsForBit(entry.get(), codes, bit, category, encoding, true, &description, nullptr);
                } catch (...) {
                    LogJobException("EVXOperationServer: Exception to call GetEventsForBit()");
                    return nullptr;
                }
            }
        }
        if (description.size() > kDescriptionLength) {
            description.resize(kDescriptionLength);
        }
        if (manager != nullptr) {
            try {
                TracePropertyValue value;
                value.kind = kTextValue;
                value.text = description;
                manager->SetTraceProperty("Event Bit" + std::to_string(bit), value);
            } catch (...) {
                LogJobException("EVXOperationServer: Exception to call SetTraceProperty()");
            }
        }
    }

    if (manager != nullptr) {
        std::string file = cpuName_;
        QX_KEL::uString::Replace(file, "/", "-");
        QX_KEL::uString::Replace(file, " ", "_");
        file += "-TCfg.txt";
        try {
            manager->SaveConfiguration(file, kSettingsTextFile);
        } catch (...) {
            LogJobException("EVXOperationServer: Exception to call SaveConfiguration()");
        }
    }

    if (category == kPredicationCategory) {
        if (std::string_view(PropertyGetString(root, "Additional Data")) == "Time Stamp") {
            codes.push_back(kTimeStampItem);
        }
        codes.push_back(kProgramAddressItem);
    } else {
        codes.push_back(kProgramAddressItem);
        codes.push_back(kTimeStampItem);
    }
    if (category == kExternalCategory || category == kPredicationCategory) {
        codes.push_back(QX_KEL::EventCode::kCategory.Put(static_cast<std::uint32_t>(category)));
    }
    if (PropertyGetBoolean(root, "Write Address")) {
        codes.push_back(kWriteAddressItem);
    }
    if (PropertyGetBoolean(root, "Read Address")) {
        codes.push_back(kReadAddressItem);
    }
    return CastIString(globalCategory);
}

std::uint32_t JobManagerInterface::GetEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes,
                                                   std::uint32_t bitIndex, std::int32_t category,
                                                   std::int32_t encoding, bool makeText, std::string* text,
                                                   bool* firstInGroup)
{
    return WalkEventsForBit(EvxTrace::kJobManagerEventForm, node, codes, bitIndex, category, encoding, makeText, text,
                            firstInGroup);
}

std::uint32_t JobManagerInterface::GetExternalEventsForBit(IProperty* node, std::vector<std::uint32_t>& codes,
                                                           std::uint32_t bitIndex, bool flag)
{
    return EvxTrace::WalkExternalEvents(node, codes, bitIndex, flag, [&](IProperty* subProperty) {
        return GetExternalEventsForBit(subProperty, codes, bitIndex, flag);
    });
}

}  // namespace TargetOperations
