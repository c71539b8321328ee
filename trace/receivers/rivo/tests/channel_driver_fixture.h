// What the channel driver's tests share: a scripted front end and capture
// channel, a receiver over an in-process device database that the
// ChipIdLookup library (which the pin mapper binds by name) reads too, the
// CPU simulated by EmuTgtLink, a recording transmitter, the per-user trace
// folders in the test's own folder and the program's trace log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channel_driver.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "front_end.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_access.h"
#include "trace_log_testing/trace_log_capture.h"
#include "transmitter_testing/recording_transmitter.h"

namespace RivoDriverTesting {

constexpr const char* kCpu = "Vell2/Armv8a_0";

// A capture channel that answers from its properties and status, records
// each call ("applySettings", "endTransmission(1)", "propsFile=<path>") and
// throws for the operations a test names.
class TestChannel : public QX_KEL::RIVO::CLIENT::FrontEndChannel {
public:
    void setProperty(const char* name, const char* value) override;
    // eNAME for a name it has no value of.
    void getProperty(const char* name, const char** value) override;
    void applySettings() override { Call("applySettings"); }
    void calibrate() override { Call("calibrate"); }
    void start() override { Call("start"); }
    void stop() override { Call("stop"); }
    void endTransmission(bool flag) override { Call(std::string("endTransmission(") + (flag ? "1" : "0") + ")"); }
    void getStatus(QX_KEL::RIVO::CLIENT::CaptureStatus& captured) override;
    uint32_t ovs(bool, bool) override { return 0; }

    std::map<std::string, std::string> properties;
    QX_KEL::RIVO::CLIENT::CaptureStatus status{};
    std::string errorText;
    std::vector<std::string> calls;
    // Operation -> the text of the capture-client exception it throws.
    std::map<std::string, std::string> failures;
    // Runs on every getStatus, before it answers.
    std::function<void(TestChannel&)> onStatus;

private:
    void Call(const std::string& call);
    std::string scratch_;
};

// A front end of test channels; "maxChnls" answers maxChannels.
class TestFrontEnd : public QX_KEL::RIVO::CLIENT::FrontEnd {
public:
    ~TestFrontEnd() override;
    void setProperty(const char*, const char*) override {}
    void getProperty(const char* name, const char** value) override;
    QX_KEL::RIVO::DataClient* dataClient() override { return nullptr; }
    // Records "<name> <first> <second> <kind>"; failCreate makes it throw.
    QX_KEL::RIVO::CLIENT::FrontEndChannel* createChannel(const char* xmtrName, Qx::Kel::Trace::CXmtrBase* xmtr,
                                                         int first, int second, int cpuKind,
                                                         const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings)
        override;
    void releaseChannel(QX_KEL::RIVO::CLIENT::FrontEndChannel* channel) override;
    unsigned numChannels() override { return static_cast<unsigned>(channels.size()); }
    QX_KEL::RIVO::CLIENT::FrontEndChannel* getChannel(unsigned index) override;

    std::vector<TestChannel*> channels;
    std::vector<std::string> created;
    int releases = 0;
    std::string maxChannels = "4";
    bool failCreate = false;

private:
    std::string scratch_;
};

// The database that counts the device-entry questions it is asked.
class CountingDatabase : public ChipIdLookupTesting::ChipIdDatabase {
public:
    void GetDeviceEntries(std::vector<Qx::Kel::Trace::ChipIdEntry*>& entries, const std::string& name) override
    {
        ++deviceEntryQuestions;
        ChipIdDatabase::GetDeviceEntries(entries, name);
    }
    int deviceEntryQuestions = 0;
};

class TestReceiver : public Qx::Kel::Trace::RivoRcvr::ReceiverAccess {
public:
    Qx::Kel::Trace::CChipIdLookup* GetChipIdLookup() override { return lookup; }
    QX_KEL::RIVO::CLIENT::FrontEnd* GetFrontEnd() override { return frontEnd; }

    Qx::Kel::Trace::CChipIdLookup* lookup = nullptr;
    QX_KEL::RIVO::CLIENT::FrontEnd* frontEnd = nullptr;
};

// The CPU's device: the probe "pylhv2" on port "55760" (in quotes), one
// program offering a two- and a three-pin "pti" list and a two-pin "tpiu"
// list, and the data-flip characteristic.
extern const char* const kDatabase;

// The error text of what the call throws as a lumenToolsError; "" when it
// throws nothing.
std::string ErrorOf(const std::function<void()>& call);
// The receiver Error's code of what the call throws; 0 when it throws none.
int32_t CodeOf(const std::function<void()>& call);

class RivoDriverTest : public ::testing::Test {
protected:
    RivoDriverTest();
    ~RivoDriverTest() override;

    // Both readers of the device database take the text.
    void UseDatabase(const std::string& text);
    std::unique_ptr<Qx::Kel::Trace::RivoRcvr::ChannelDriver> MakeDriver(const char* cpu = kCpu, int32_t channel = 2,
                                                                        int32_t allocation = 0);
    // The channel the driver made.
    TestChannel& Channel(size_t index = 0) { return *frontEnd_.channels.at(index); }
    // A settings file of the record, as the receiver stores it.
    std::string SettingsFile(const Qx::Kel::Trace::RivoRcvr::ChannelSettings& settings,
                             const std::string& name = "TraceCntrl-a.xml");
    // The properties file of the settings file's name.
    std::string PropertiesFile(const std::string& name = "TraceCntrl-a.cfg") const;
    // A log line holds the text.
    static bool Logged(const QxTesting::TraceLogCapture& log, const std::string& text);
    // The record letters ("M", "W", "E") of the first line that holds the
    // text; "" when none does.
    static std::string LoggedAs(const QxTesting::TraceLogCapture& log, const std::string& text);

    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
    QxTesting::RecordingTransmitter transmitter_;
    TestFrontEnd frontEnd_;
    std::unique_ptr<CountingDatabase> database_;
    TestReceiver receiver_;
};

}  // namespace RivoDriverTesting
