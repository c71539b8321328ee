// The stand-in of the DSP channel-driver library: one scripted "ZEL Source"
// answer for every CPU's driver, and a log of the calls.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EMUCDTesting.h"
#include "channel_server.h"
#include "emucd.h"
#include "platform/export.h"
#include "scripted_channel_driver.h"

namespace {

using EMUCDTesting::AttributeAnswer;
using EMUCDTesting::ScriptedChannelDriver;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;

constexpr const char* kZelSource = "ZEL Source";

struct Simulation {
    std::recursive_mutex lock;
    AttributeAnswer zelSource{0, "0", false};
    bool nullServer = false;
    bool noDriver = false;
    std::string log;
    std::string logCopy;
    // Kept until Reset, so that a late call finds its object.
    std::vector<std::unique_ptr<CChannelServer>> servers;
    std::vector<std::unique_ptr<ScriptedChannelDriver>> drivers;
};

Simulation& State()
{
    static Simulation simulation;
    return simulation;
}

void Log(const std::string& line)
{
    State().log += line + "\n";
}

class LoggingDriver : public ScriptedChannelDriver {
public:
    using ScriptedChannelDriver::ScriptedChannelDriver;

    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override
    {
        {
            const std::lock_guard<std::recursive_mutex> hold(State().lock);
            Log(std::string("GetAttribute ") + CpuName() + " " + (name != nullptr ? name : "(null)"));
        }
        ScriptedChannelDriver::GetAttribute(name, attribute);
    }
};

class ChannelServer : public CChannelServer {
public:
    void GetChannelDriver(const char* cpuName, CChannelDriver** driver) override
    {
        Simulation& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        const std::string cpu = cpuName != nullptr ? cpuName : "";
        Log("GetChannelDriver " + cpu);
        if (driver == nullptr || state.noDriver) {
            return;
        }
        auto made = std::make_unique<LoggingDriver>(cpu);
        made->SetAnswer(kZelSource, state.zelSource);
        *driver = made.get();
        state.drivers.push_back(std::move(made));
    }
};

}  // namespace

QX_EXPORT_C CChannelServer* ConnectChannelServer()
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    Log("ConnectChannelServer");
    if (state.nullServer) {
        return nullptr;
    }
    state.servers.push_back(std::make_unique<ChannelServer>());
    return state.servers.back().get();
}

QX_EXPORT_C void DisconnectChannelServer(CChannelServer* /*server*/)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    Log("DisconnectChannelServer");
}

QX_EXPORT_C void EMUCDTest_Reset()
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.zelSource = AttributeAnswer{0, "0", false};
    state.nullServer = false;
    state.noDriver = false;
    state.log.clear();
    state.servers.clear();
    state.drivers.clear();
}

QX_EXPORT_C void EMUCDTest_SetZelSource(std::int32_t type, const char* value, bool throws)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().zelSource = AttributeAnswer{type, value != nullptr ? value : "", throws};
}

QX_EXPORT_C void EMUCDTest_SetNullServer(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().nullServer = on;
}

QX_EXPORT_C void EMUCDTest_SetNoDriver(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().noDriver = on;
}

QX_EXPORT_C const char* EMUCDTest_CallLog()
{
    Simulation& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.logCopy = state.log;
    return state.logCopy.c_str();
}
