#include "channel_driver_fixture.h"

#include <algorithm>
#include <sstream>

#include "EmuTgtLinkTesting.h"
#include "capture_exception.h"
#include "corvane3_ids.h"
#include "lumenToolsError.h"
#include "receiver_error.h"

namespace RivoDriverTesting {

using QX_KEL::RIVO::CLIENT::Exception;

const char* const kDatabase =
    "device Vell2/Armv8a_0\n"
    "lookup 1 = pylhv2\n"
    "lookup 2 = \"55760\"\n"
    "module PinMux_0\n"
    "property program.pinouts progA = pti=2,3;pti=0,2,3;tpiu=2,3\n"
    "characteristic DEV_CHAR_ATB_STP_VERSION = 1\n";

void TestChannel::setProperty(const char* name, const char* value)
{
    calls.push_back(std::string(name) + "=" + value);
    properties[name] = value;
}

void TestChannel::getProperty(const char* name, const char** value)
{
    const auto found = properties.find(name);
    if (found == properties.end()) {
        throw Exception(__FILE__, __LINE__, Exception::eNAME, name);
    }
    scratch_ = found->second;
    *value = scratch_.c_str();
}

void TestChannel::getStatus(QX_KEL::RIVO::CLIENT::CaptureStatus& captured)
{
    if (onStatus) {
        onStatus(*this);
    }
    Call("getStatus");
    captured = status;
    captured.errorText = errorText.c_str();
}

void TestChannel::Call(const std::string& call)
{
    if (call != "getStatus") {
        calls.push_back(call);
    }
    const auto failure = failures.find(call);
    if (failure != failures.end()) {
        throw Exception(__FILE__, __LINE__, Exception::eFAIL, failure->second.c_str());
    }
}

TestFrontEnd::~TestFrontEnd()
{
    for (TestChannel* channel : channels) {
        delete channel;
    }
}

void TestFrontEnd::getProperty(const char* name, const char** value)
{
    if (std::string(name) != "maxChnls") {
        throw Exception(__FILE__, __LINE__, Exception::eNAME, name);
    }
    scratch_ = maxChannels;
    *value = scratch_.c_str();
}

QX_KEL::RIVO::CLIENT::FrontEndChannel* TestFrontEnd::createChannel(const char* xmtrName, Qx::Kel::Trace::CXmtrBase*,
                                                                   int first, int second, int cpuKind,
                                                                   const Qx::Kel::Trace::RivoRcvr::ChannelSettings*)
{
    if (failCreate) {
        throw Exception(__FILE__, __LINE__, Exception::eALLOC, "no room");
    }
    created.push_back(std::string(xmtrName) + " " + std::to_string(first) + " " + std::to_string(second) + " " +
                      std::to_string(cpuKind));
    channels.push_back(new TestChannel);
    return channels.back();
}

void TestFrontEnd::releaseChannel(QX_KEL::RIVO::CLIENT::FrontEndChannel* channel)
{
    ++releases;
    const auto found = std::find(channels.begin(), channels.end(), channel);
    if (found != channels.end()) {
        delete *found;
        channels.erase(found);
    }
}

QX_KEL::RIVO::CLIENT::FrontEndChannel* TestFrontEnd::getChannel(unsigned index)
{
    return channels.at(index);
}

std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        return error.GetErrorText();
    }
    return "";
}

int32_t CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (Qx::Kel::Trace::RivoRcvr::Error& error) {
        return error.code;
    }
    return 0;
}

RivoDriverTest::RivoDriverTest()
{
    environment_.Set("USERPROFILE", folder_.Path().string());
    environment_.Unset(Platform::kUnloadableLibrariesVariable);
    receiver_.frontEnd = &frontEnd_;
    UseDatabase(kDatabase);
    EXPECT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kCpu, true, true));
    EXPECT_TRUE(EmuTgtLinkTesting::Reset(kCpu));
    EXPECT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCpu, EvxTrace::Corvane3::kArmv8aProcessorId, 0, nullptr));
    transmitter_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_PTI);
}

RivoDriverTest::~RivoDriverTest() = default;

void RivoDriverTest::UseDatabase(const std::string& text)
{
    const std::string path = folder_ / "database.txt";
    QxTesting::WriteFile(path, text);
    environment_.Set("CHIPIDLOOKUP_DATABASE", path);
    std::istringstream stream(text);
    database_ = std::make_unique<CountingDatabase>();
    ChipIdLookupTesting::ReadDatabaseText(stream, *database_);
    receiver_.lookup = database_.get();
}

std::unique_ptr<Qx::Kel::Trace::RivoRcvr::ChannelDriver> RivoDriverTest::MakeDriver(const char* cpu, int32_t channel,
                                                                                     int32_t allocation)
{
    return std::make_unique<Qx::Kel::Trace::RivoRcvr::ChannelDriver>(&receiver_, &frontEnd_, cpu, &transmitter_,
                                                                      channel, allocation);
}

std::string RivoDriverTest::SettingsFile(const Qx::Kel::Trace::RivoRcvr::ChannelSettings& settings,
                                         const std::string& name)
{
    const std::string path = folder_ / name;
    settings.Store(path);
    return path;
}

std::string RivoDriverTest::PropertiesFile(const std::string& name) const
{
    return (folder_.Path() / ".QX-trace" / "data" / name).string();
}

bool RivoDriverTest::Logged(const QxTesting::TraceLogCapture& log, const std::string& text)
{
    const std::vector<std::string> lines = log.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string RivoDriverTest::LoggedAs(const QxTesting::TraceLogCapture& log, const std::string& text)
{
    for (const std::string& line : log.Lines()) {
        if (line.find(text) != std::string::npos) {
            std::string letters = line.substr(0, 5);
            letters.erase(std::remove(letters.begin(), letters.end(), ' '), letters.end());
            return letters;
        }
    }
    return "";
}

}  // namespace RivoDriverTesting
