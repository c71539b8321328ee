#include "serline_driver_fixture.h"

#include <algorithm>
#include <filesystem>

#include "SetUpTraceLogging.h"

namespace SerlineTesting {

using Qx::Kel::Trace::TraceAttribute;
using Qx::Kel::Trace::SerlineRcvr::ChannelDriver;
using Qx::Kel::Trace::SerlineRcvr::Receiver;

Receiver* const kReceiver = reinterpret_cast<Receiver*>(const_cast<char*>("receiver"));

const Options kManual = {
    {"RCVRFWVER", "Firmware 1.0.0.5"}, {"ENCTYPE", "UART"},       {"PRESCALAR", "Manual"},
    {"PRESCALARVAL", "23"},            {"CLKFREQ", "Manual"},     {"CLKFREQVAL", "48000000"},
    {"COMPORT", "7"},                  {"TSPRESCALAR", "16"},
};

Options With(Options options, const std::string& key, const std::string& value)
{
    for (auto& option : options) {
        if (option.first == key) {
            option.second = value;
        }
    }
    return options;
}

bool Logged(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

void SerlineDriver::SetUp()
{
    ConfigManagerTesting::TestProfile();
    // The program's log again, should a test before have made another one
    // the module's current log.
    QX_KEL::SetUpTraceLogging();
    log_ = std::make_unique<ConfigManagerTesting::TraceLogCapture>();
    environment_.Set("QX_TRACE_LOGGING_DIR", folder_ / "trace");
    environment_.Set("QX_TRACE_SETTINGS_DIR", folder_ / "settings");
    std::filesystem::create_directories(folder_ / "settings");
}

std::unique_ptr<ChannelDriver> SerlineDriver::MakeDriver(uint32_t probeKind, const char* cpu, uint32_t channel)
{
    auto driver = std::make_unique<ChannelDriver>(kReceiver, cpu, &transmitter_, channel, 0);
    driver->SetProbeKind(probeKind);
    return driver;
}

std::string SerlineDriver::OptionsFile(const Options& options)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CHANNEL-SETUP>\n"
                       "\t<VERSION version=\"1.1.0.0\" Copyright=\"Serial-wire receiver options\"/>\n"
                       "\t<RCVRNAME>SWO Trace</RCVRNAME>\n";
    for (const auto& [key, value] : options) {
        text += "\t<" + key + ">" + value + "</" + key + ">\n";
    }
    text += "</CHANNEL-SETUP>\n";
    const std::string path = folder_ / ("options_" + std::to_string(++files_) + ".xml");
    QxTesting::WriteFile(path, text);
    return path;
}

void SerlineDriver::WriteItmMap(const std::string& text)
{
    QxTesting::WriteFile(folder_ / "settings/TraceCntrl-itm.ini", text);
}

std::string SerlineDriver::Attribute(ChannelDriver& driver, const char* name)
{
    TraceAttribute attribute{nullptr, -1, nullptr};
    driver.GetAttribute(name, attribute);
    EXPECT_EQ(attribute.name, name);
    return std::to_string(attribute.type) + ":" + (attribute.value != nullptr ? attribute.value : "(null)");
}

}  // namespace SerlineTesting
