// The stand-in of the file channel driver library: drivers that record what
// they were made with and identify themselves as drivers over saved files.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "VedraFileChannelDriverTesting.h"
#include "lumenToolsError.h"
#include "platform/export.h"
#include "scripted_channel_driver.h"
#include "vedra_file_channel_driver.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelDriver;

class RecordingFileDriver : public EMUCDTesting::ScriptedChannelDriver {
public:
    explicit RecordingFileDriver(const char* text)
        : ScriptedChannelDriver(""), createdWith_(text != nullptr ? text : "(null)")
    {
    }

    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override
    {
        if (name != nullptr && std::strcmp(name, "DUMMY") == 0) {
            throw lumenToolsError("Vedra file channel driver", "Vedra file channel driver doesn't support",
                                  lumenToolsError::Information);
        }
        ScriptedChannelDriver::GetAttribute(name, attribute);
    }

    const std::string& CreatedWith() const { return createdWith_; }

private:
    std::string createdWith_;
};

struct Simulation {
    std::mutex lock;
    bool nullDriver = false;
    bool createThrows = false;
    bool destroyThrows = false;
    std::map<CChannelDriver*, std::unique_ptr<RecordingFileDriver>> drivers;
};

Simulation& State()
{
    static Simulation& simulation = *new Simulation;
    return simulation;
}

[[noreturn]] void Refuse(const char* what)
{
    throw lumenToolsError(std::string("VedraFileChannelDriver: ") + what + " refused", lumenToolsError::Error);
}

}  // namespace

QX_EXPORT_C CChannelDriver* CreateChannelDriver(const char* text)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (state.createThrows) {
        Refuse("CreateChannelDriver");
    }
    if (state.nullDriver) {
        return nullptr;
    }
    auto driver = std::make_unique<RecordingFileDriver>(text);
    CChannelDriver* made = driver.get();
    state.drivers.emplace(made, std::move(driver));
    return made;
}

QX_EXPORT_C void DestroyChannelDriver(CChannelDriver* driver)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    if (state.destroyThrows) {
        Refuse("DestroyChannelDriver");
    }
    state.drivers.erase(driver);
}

QX_EXPORT_C void VedraFileChannelDriverTest_Reset()
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.nullDriver = false;
    state.createThrows = false;
    state.destroyThrows = false;
    state.drivers.clear();
}

QX_EXPORT_C void VedraFileChannelDriverTest_SetFailures(bool null, bool throws, bool destroyThrows)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.nullDriver = null;
    state.createThrows = throws;
    state.destroyThrows = destroyThrows;
}

QX_EXPORT_C const char* VedraFileChannelDriverTest_CreatedWith(CChannelDriver* driver)
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    const auto found = state.drivers.find(driver);
    return found != state.drivers.end() ? found->second->CreatedWith().c_str() : nullptr;
}

QX_EXPORT_C int VedraFileChannelDriverTest_LiveDrivers()
{
    Simulation& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    return static_cast<int>(state.drivers.size());
}
