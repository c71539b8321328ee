/*
 * Stands in front of a real system-trace configuration manager loaded from its library, and lets a
 * test override single property answers. GetProperty looks in the override map first and falls
 * back to the real manager; the other interface calls go straight to it. Helpers fill or clear the
 * real manager's bus-watch list and save the live configuration afterwards. The object owns the
 * real manager and returns it to the library when it is destroyed.
 */
#include "decode_unit_testing/test_systrace_manager.h"

#include <stdexcept>

namespace DecodeUnitTesting {

using namespace Qx::Kel::Trace;

// cpuRecord_ is built from the text of cpuName_, so cpuName_ has to be declared, and thereby
// initialised, before it.
TestSystraceManager::TestSystraceManager(const char* cpuName) : cpuName_(cpuName), cpuRecord_(cpuName_.c_str())
{
    if (!library_.FindAndLoad("SystraceDeviceConfigManager")) {
        throw std::runtime_error("SystraceDeviceConfigManager does not load: " + library_.GetErrorText());
    }
    const auto create =
        library_.GetFunction<CreateDeviceConfigManagerFunction>(kCreateDeviceConfigManager);
    destroy_ = library_.GetFunction<DestroyDeviceConfigManagerFunction>(kDestroyDeviceConfigManager);
    if (create == nullptr || destroy_ == nullptr) {
        throw std::runtime_error("SystraceDeviceConfigManager lacks its exports");
    }
    CDeviceConfigManager* made = create(&cpuRecord_, nullptr);
    // The cast gives null for a manager of another type as well as for none at all.
    real_ = dynamic_cast<SystraceDeviceConfigManager*>(made);
    if (real_ == nullptr) {
        // A constructor that throws gets no destructor call, so the manager must be given back
        // here.
        destroy_(made);
        throw std::runtime_error("SystraceDeviceConfigManager made no system-trace manager");
    }
}

TestSystraceManager::~TestSystraceManager()
{
    // The destructor body runs before the members go, so library_ still exists when its function
    // is called.
    destroy_(real_);
}

void TestSystraceManager::SetText(const std::string& key, const std::string& text)
{
    // A later answer for the same key replaces the earlier one, whatever its kind.
    answers_[key] = TracePropertyValue{TracePropertyValue::kText, text, 0};
}

void TestSystraceManager::SetNumber(const std::string& key, std::uint32_t number)
{
    answers_[key] = TracePropertyValue{TracePropertyValue::kNumber, std::string(), number};
}

void TestSystraceManager::SetUnknown(const std::string& key)
{
    // An empty entry makes GetProperty fail for the key. Removing the entry instead lets the real
    // manager answer again.
    answers_[key] = std::nullopt;
}

void TestSystraceManager::Remove(const std::string& key)
{
    answers_.erase(key);
}

void TestSystraceManager::AddBusWatchUsecase(std::int32_t sid, std::int32_t sw, std::int32_t cr, std::int32_t df,
                                             std::int32_t mode, std::uint32_t displayOptions)
{
    BWUsecaseRecord* list = real_->GetBusWatchUsecases();
    // The list's template serves as the form to fill in: its fields are set first, then it is
    // handed to Add.
    BWUsecaseInfo* info = list->GetTemplate();
    info->SetId(sid);
    info->SetSw(sw);
    info->SetCr(cr);
    info->SetDf(df);
    info->SetMode(mode);
    // Each of the eight bits is written, set or clear, so nothing is left from an earlier use of
    // the template. Options of 5 set bits 0 and 2; bits above 7 are ignored.
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        info->SetDoBit(bit, (displayOptions >> bit) & 1);
    }
    list->Add(info);
    real_->SaveLiveConfiguration();
}

void TestSystraceManager::ClearBusWatchUsecases()
{
    real_->GetBusWatchUsecases()->Clear(false);
    real_->SaveLiveConfiguration();
}

void TestSystraceManager::SetDeviceConfigEvents(CDeviceConfigEvents* events)
{
    real_->SetDeviceConfigEvents(events);
}

bool TestSystraceManager::GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName)
{
    return real_->GetCpuInfo(cpuId, siliconRevision, cpuName);
}

bool TestSystraceManager::LoadConfigurationLive()
{
    return real_->LoadConfigurationLive();
}

bool TestSystraceManager::LoadConfiguration(const std::string& file, std::int32_t kind)
{
    return real_->LoadConfiguration(file, kind);
}

bool TestSystraceManager::SaveConfiguration(const std::string& file, std::int32_t kind)
{
    return real_->SaveConfiguration(file, kind);
}

bool TestSystraceManager::GetProperty(const std::string& key, TracePropertyValue& value)
{
    // There are three outcomes: no entry asks the real manager, an empty entry returns false and
    // leaves value untouched, and a filled entry is copied out.
    const auto answer = answers_.find(key);
    if (answer == answers_.end()) {
        return real_->GetProperty(key, value);
    }
    if (!answer->second) {
        return false;
    }
    value = *answer->second;
    return true;
}

bool TestSystraceManager::GetOutFile(const std::string& cpuName, std::string& path)
{
    return real_->GetOutFile(cpuName, path);
}

std::string TestSystraceManager::GetLastError()
{
    // A failure caused by SetUnknown never reaches the real manager, so it leaves no error text
    // here.
    return real_->GetLastError();
}

bool TestSystraceManager::SetTraceProperty(const std::string& key, const TracePropertyValue& value)
{
    // The property is set in the real manager only. An override for the same key still wins in
    // GetProperty until it is removed.
    return real_->SetTraceProperty(key, value);
}

void TestSystraceManager::SaveLiveConfiguration()
{
    real_->SaveLiveConfiguration();
}

void TestSystraceManager::ReloadLiveConfiguration()
{
    real_->ReloadLiveConfiguration();
}

UsecaseRecord* TestSystraceManager::GetStatisticsUsecases()
{
    return real_->GetStatisticsUsecases();
}

BWUsecaseRecord* TestSystraceManager::GetBusWatchUsecases()
{
    // Counts only requests made through this interface; the bus-watch helpers above ask the real
    // manager directly and leave the count alone.
    ++busWatchListRequests_;
    return real_->GetBusWatchUsecases();
}

PMIUsecaseRecord* TestSystraceManager::GetPowerClockUsecases()
{
    return real_->GetPowerClockUsecases();
}

}  // namespace DecodeUnitTesting
