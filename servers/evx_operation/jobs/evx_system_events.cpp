// The system events of an event trace: the code words of the events ticked
// under the four event bits, the trace data that goes with the category, and
// the bits' texts in the CPU's trace configuration file, which the DSP
// configuration manager writes and the trace decoder reads.
#include <string>
#include <string_view>

#include "device_config_manager.h"
#include "event_selection.h"
#include "evx_job_manager_interface.h"
#include "lumen_binding.h"
#include "property_tree_helpers.h"
#include "trace_property_value.h"
#include "uDll.h"
#include "uEnvironment.h"
#include "uString.h"

namespace TargetOperations {

namespace {

using Qx::Kel::Trace::CDeviceConfigManager;
using ReferenceCounting::Held;

constexpr const char* kConfigManagerLibrary = "SigprocDeviceConfigManager";

// The event bits of the DSP's event trace.
constexpr std::uint32_t kEventBits = 4;
// SaveConfiguration's "key = value" text file.
constexpr std::int32_t kSettingsTextFile = 1;

// The categories whose events are collected from the bits; "External(8)"
// and "Predication" record a category word instead.
constexpr std::int32_t kLastBitCategory = 3;
constexpr std::int32_t kExternalCategory = 4;
constexpr std::int32_t kPredicationCategory = 5;

constexpr std::uint32_t kTimeStampData = 59;
constexpr std::uint32_t kProgramAddressData = 60;
constexpr std::uint32_t kWriteAddressData = 64;
constexpr std::uint32_t kReadAddressData = 66;
// The category number's place in a category word.
constexpr unsigned kCategoryShift = 20;

// The server's one configuration-manager library; never unloaded.
QX_KEL::uDll& ConfigManagerLibrary()
{
    static QX_KEL::uDll& library = *new QX_KEL::uDll;
    return library;
}

// A configuration that may throw: logged with the text, and the
// configuration goes on.
template <typename Step>
bool Logged(const char* text, Step&& step)
{
    try {
        step();
        return true;
    } catch (...) {
        LogJobManagerError("%s", text);
        return false;
    }
}

// The manager of one configuration: destroyed when the configuration ends,
// whichever way it ends.
class ConfigManagerOwner {
public:
    explicit ConfigManagerOwner(CDeviceConfigManager* manager) : manager_(manager) {}
    ~ConfigManagerOwner()
    {
        if (manager_ == nullptr) {
            return;
        }
        const auto destroy = ConfigManagerLibrary().GetFunction<Qx::Kel::Trace::DestroyDeviceConfigManagerFunction>(
            Qx::Kel::Trace::kDestroyDeviceConfigManager);
        if (destroy != nullptr) {
            Logged("EVXOperationServer: Exception to call DestroyDeviceConfigManager()",
                   [this, destroy] { destroy(manager_); });
        }
    }
    ConfigManagerOwner(const ConfigManagerOwner&) = delete;
    ConfigManagerOwner& operator=(const ConfigManagerOwner&) = delete;

    CDeviceConfigManager* get() const { return manager_; }

private:
    CDeviceConfigManager* manager_;
};

}  // namespace

CDeviceConfigManager* JobManagerInterface::GetQ4xCfgMgr()
{
    // Code is loaded from the configured folder by its path, never through
    // the working directory.
    std::string name = kConfigManagerLibrary;
    const std::string folder = QX_KEL::uEnvironment::GetVariable("LUMEN_BIN");
    if (!folder.empty() && folder.front() == '/') {
        name = folder;
        QX_KEL::uEnvironment::AppendPath(name, kConfigManagerLibrary);
    }
    QX_KEL::uDll& library = ConfigManagerLibrary();
    if (!library.FindAndLoad(name.c_str(), -1)) {
        return nullptr;
    }
    const auto create = library.GetFunction<Qx::Kel::Trace::CreateDeviceConfigManagerFunction>(
        Qx::Kel::Trace::kCreateDeviceConfigManager);
    cpuNameRecord_ = cpuName_.c_str();
    return create != nullptr ? create(&cpuNameRecord_, nullptr) : nullptr;
}

IStringProperty* JobManagerInterface::ConfigureSystemEvents(IProperty* root, std::vector<std::uint32_t>& codes,
                                                            const char** error)
{
    IProperty* globalCategory = FindProperty(root, "Global Category");
    const Held<IStringProperty> categoryText{CastIString(globalCategory)};
    const std::int32_t category = EvxTrace::EventCategoryCode(categoryText ? categoryText->GetValue() : nullptr);
    if (category == 0) {
        if (error != nullptr) {
            *error = kUnknownEventCategoryText;
        }
        return nullptr;
    }
    const bool prioritized = EvxTrace::IsPrioritizedEncoding(PropertyGetString(root, "Encoding Mode")) != 0;

    CDeviceConfigManager* made = nullptr;
    Logged("EVXOperationServer: Exception to call GetQ4xCfgMgr()", [this, &made] { made = GetQ4xCfgMgr(); });
    const ConfigManagerOwner manager(made);

    for (std::uint32_t bit = 0; bit < kEventBits; ++bit) {
        const std::string number = std::to_string(bit + 1);
        IProperty* list = FindProperty(root, ("Event " + number).c_str());
        if (list == nullptr) {
            list = FindProperty(root, ("Event Bit " + number).c_str());
        }
        if (list == nullptr) {
            continue;
        }
        std::vector<Held<IProperty>> entries;
        if (!Logged("EVXOperationServer: Exception to call GetSubProperties()",
                    [&] { entries = EvxTrace::SubPropertiesOf(*list); })) {
            return nullptr;
        }
        std::string bitText;
        if (category <= kLastBitCategory) {
            // The bit's own property is the parent of the events directly
            // below it.
            const EvxTrace::EventWalkParentScope scope(eventWalkParent_, list);
            for (const Held<IProperty>& entry : entries) {
                if (!Logged("EVXOperationServer: Exception to call GetEventsForBit()", [&] {
                        GetSelectedEvents(entry.get(), codes, bit, category, prioritized, true, &bitText, nullptr);
                    })) {
                    return nullptr;
                }
            }
        }
        if (manager.get() != nullptr) {
            Logged("EVXOperationServer: Exception to call SetTraceProperty()", [&] {
                TracePropertyValue value;
                value.kind = TracePropertyValue::kText;
                value.text = bitText;
                manager.get()->SetTraceProperty("Event Bit" + std::to_string(bit), value);
            });
        }
    }

    if (manager.get() != nullptr) {
        std::string file = cpuName_;
        QX_KEL::uString::Replace(file, "/", "-");
        QX_KEL::uString::Replace(file, " ", "_");
        file += "-TCfg.txt";
        Logged("EVXOperationServer: Exception to call SaveConfiguration()",
               [&] { manager.get()->SaveConfiguration(file, kSettingsTextFile); });
    }

    if (category == kPredicationCategory) {
        if (std::string_view(PropertyGetString(root, "Additional Data")) == "Time Stamp") {
            codes.push_back(kTimeStampData);
        }
        codes.push_back(kProgramAddressData);
    } else {
        codes.push_back(kProgramAddressData);
        codes.push_back(kTimeStampData);
    }
    if (category == kExternalCategory || category == kPredicationCategory) {
        codes.push_back(static_cast<std::uint32_t>(category) << kCategoryShift);
    }
    if (PropertyGetBoolean(root, "Write Address")) {
        codes.push_back(kWriteAddressData);
    }
    if (PropertyGetBoolean(root, "Read Address")) {
        codes.push_back(kReadAddressData);
    }
    return CastIString(globalCategory);
}

std::uint32_t JobManagerInterface::GetExternalEventsForBit(IProperty* property, std::vector<std::uint32_t>& codes,
                                                           std::uint32_t bit, bool prioritized)
{
    return EvxTrace::WalkExternalEvents(property, codes, bit, prioritized, [&](IProperty* subProperty) {
        return GetExternalEventsForBit(subProperty, codes, bit, prioritized);
    });
}

}  // namespace TargetOperations
