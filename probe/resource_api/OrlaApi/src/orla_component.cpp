#include "orla_component.h"

#include "orla_error_text.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace Orla {

namespace {

using QX_KEL::uLogger;

constexpr const char* kNoAdapter = "Invalid TgtAccess";

// A register access that failed: its text composed into the buffer, and its
// error record.
bool Failed(const char* name, const char* message, const char*& error)
{
    error = ComposeErrorText(name, message);
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kError, "OrlaApi: %s", error);
    return true;
}

// The register's id; true, with the text, when there is no adapter or it
// does not know the name.
bool LookUp(Qx::Kel::Lumen::TgtAccess* adapter, const char* name, uint32_t& id, const char*& error)
{
    if (adapter == nullptr) {
        error = kNoAdapter;
        return true;
    }
    if (adapter->GetRegisterId(name, &id) != 0) {
        return Failed(name, "Can not get the ID for the ANA register", error);
    }
    return false;
}

}  // namespace

OrlaComponent::OrlaComponent(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner)
    : unit(unitNumber), adapter(targetAdapter), system(owner)
{
}

int OrlaComponent::GetState()
{
    return state;
}

void OrlaComponent::ForgetJob(int jobNumber)
{
    if (job == jobNumber) {
        Reset();
    }
}

int OrlaComponent::GetStopCpuJobNumber()
{
    return -1;
}

bool OrlaComponent::ReadCounterValue(int, int, const char*&)
{
    return false;
}

bool OrlaComponent::IsPreciseHWBP(int)
{
    return false;
}

bool OrlaComponent::HasPreciseHWBP()
{
    return false;
}

void OrlaComponent::Reset()
{
    state = kUnitFree;
    job = -1;
}

bool OrlaComponent::ReleaseJob(int)
{
    return false;
}

int OrlaComponent::Allocate(tree&)
{
    return 0;
}

bool OrlaComponent::Program(int, const char*&)
{
    return false;
}

void OrlaComponent::OnHaltRefresh(const char*&) {}

bool OrlaComponent::WriteMemoryWord(uint32_t value, uint32_t address, const char*& error)
{
    if (adapter == nullptr) {
        error = kNoAdapter;
        return true;
    }
    if (adapter->WriteMemory(&value, address, 4, 0) != 0) {
        error = "Register write failed";
        return true;
    }
    return false;
}

bool OrlaComponent::WriteNamedRegister(const char* name, uint32_t value, const char*& error)
{
    uint32_t id = 0;
    if (LookUp(adapter, name, id, error)) {
        return true;
    }
    if (adapter->WriteRegister(id, value) != 0) {
        return Failed(name, "Register write failed", error);
    }
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "OrlaApi: Write %s, Data 0x%x", name, value);
    return false;
}

bool OrlaComponent::ReadMemoryWord(uint32_t& value, uint32_t address, const char*& error)
{
    if (adapter == nullptr) {
        error = kNoAdapter;
        return true;
    }
    uint32_t word = 0;
    if (adapter->ReadMemory(&word, address, 4, 0) != 0) {
        error = "Register read failed";
        return true;
    }
    value = word;
    return false;
}

bool OrlaComponent::ReadNamedRegister(const char* name, uint32_t& value, const char*& error)
{
    uint32_t id = 0;
    if (LookUp(adapter, name, id, error)) {
        return true;
    }
    uint32_t read = 0;
    if (adapter->ReadRegister(id, &read) != 0) {
        return Failed(name, "Register read failed", error);
    }
    value = read;
    return false;
}

}  // namespace Orla
