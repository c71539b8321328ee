// The channel driver on the simulated target: the buffer of onchip_fixture.h
// (the XETB model) as the CPU kCpu's "etb11" buffer, the CPU's
// identification word chosen per channel kind, and a dispatcher transmitter
// whose one recording export logs every call the driver makes and answers
// what a test scripts. Drivers are made by a receiver, which the fixture
// also tells the target states.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "etb_channel_driver.h"
#include "etb_receiver.h"
#include "ip_testing/tbr_model.h"
#include "onchip_fixture.h"
#include "qx_testing/temporary_folder.h"
#include "transmitter_testing/recording_export.h"
#include "xmtr_dummy.h"

namespace OnchipTesting {

constexpr int kChannel = 3;
constexpr uint32_t kStmBase = 0xE0004000;

enum class ChannelKind { kDsp, kArm, kSystemTrace };
// The CPU's buffer: the XETB model as an "etb11" buffer, or the router model
// as a "cs_tbr" one.
enum class BufferKind { kEtb, kRouter };

// The CPU identification word of a channel kind.
uint32_t IdWord(ChannelKind kind);

// A parameterised test's name from its row's name: letters and digits, the
// rest as "_".
template <typename Row>
std::string CaseName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// What a call threw: text, title and severity ("" and -1 when nothing).
struct ThrownError {
    std::string text;
    std::string title;
    int severity = -1;
};
ThrownError ThrownFrom(const std::function<void()>& call);

// The dispatcher with results a test can turn into failures: a refused
// ProgramChannel or EnablePort still reaches the export first.
class ScriptedTransmitter : public Qx::Kel::Trace::XmtrDummy {
public:
    eResult ProgramChannel(int channel) override
    {
        XmtrDummy::ProgramChannel(channel);
        return refuseProgram ? XMTR_FAILED : XMTR_OK;
    }
    eResult EnablePort(int channel) override
    {
        XmtrDummy::EnablePort(channel);
        return refuseEnable ? XMTR_FAILED : XMTR_OK;
    }

    bool refuseProgram = false;
    bool refuseEnable = false;
};

class ChannelTest : public OnchipTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The buffer definition and model of that kind of CPU (a DSP CPU's
    // device characteristics are set on the definition by the test); a
    // system-trace CPU also gets its system trace source, whose ATB_POINTER
    // is the word at kStmBase.
    void AddDevice(ChannelKind kind, BufferKind buffer = BufferKind::kEtb);
    // A driver from the receiver.
    Qx::Kel::Trace::ETBChannelDriver& Allocate(const char* cpu = kCpu);
    // The defaults with the values given by key, saved to a file of the
    // test folder; the path.
    std::string OptionsFile(const std::map<std::string, std::string>& values);
    // SetConfiguration with that file.
    void Configure(const std::map<std::string, std::string>& values = {});
    // The transmitter calls since the last call of Calls.
    std::vector<std::string> Calls();
    // The driver's status.
    Qx::Kel::Trace::ChannelStatus Status();
    // Whether another thread takes the driver's lock (through a status
    // query) within a second.
    bool LockFree();
    void Script(const std::string& operation, QxTesting::ExportAnswer answer) { export_->Script(operation, answer); }

    QxTesting::TemporaryFolder folder_;
    std::vector<std::string> calls_;
    std::size_t callsRead_ = 0;
    ScriptedTransmitter transmitter_;
    QxTesting::RecordingExport* export_ = nullptr;
    std::unique_ptr<IpTesting::TbrModel> router_;
    std::unique_ptr<Qx::Kel::Trace::CETBReceiver> receiver_;
    Qx::Kel::Trace::ETBChannelDriver* driver_ = nullptr;
};

}  // namespace OnchipTesting
