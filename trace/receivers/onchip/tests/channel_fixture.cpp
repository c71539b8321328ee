/*
 * Builds the emulated device, receiver and recording transmitter that the channel tests share. A
 * test first calls AddDevice, then Allocate, which sets the driver that Configure, Status and
 * LockFree use without checking it. What the driver sends out collects in calls_, and Calls hands
 * over only the part not yet seen.
 */
#include "channel_fixture.h"

#include <chrono>
#include <future>

#include "EmuTgtLinkTesting.h"
#include "device_numbers.h"
#include "lumenToolsError.h"

namespace OnchipTesting {

using ChipIdLookupTesting::DatabaseRegister;
using Qx::Kel::Trace::ChannelOptionList;
using Qx::Kel::Trace::ChannelOptionsHandler;
using Qx::Kel::Trace::ChannelStatus;

uint32_t IdWord(ChannelKind kind)
{
    switch (kind) {
    case ChannelKind::kArm:
        return EvxTrace::CPU_FAMILY_ARM << 22 | 0x5 << 10;
    case ChannelKind::kSystemTrace:
        return EvxTrace::CPU_FAMILY_ARM << 22 | EvxTrace::CPU_SUBFAMILY_SYSTRACE << 10;
    case ChannelKind::kDsp:
        // The DSP case leaves the switch and gets an id word of 0.
        break;
    }
    return 0;
}

ThrownError ThrownFrom(const std::function<void()>& call)
{
    // If the call throws nothing, the result stays as it was constructed. An exception of another
    // type is not caught and goes on to the test.
    ThrownError thrown;
    try {
        call();
    } catch (Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        thrown.text = error.GetErrorText();
        thrown.title = error.GetTitle();
        thrown.severity = error.GetSeverity();
    }
    return thrown;
}

void ChannelTest::SetUp()
{
    OnchipTest::SetUp();
    auto recording = std::make_unique<QxTesting::RecordingExport>("x", &calls_);
    // The plain pointer is kept for the tests because release() below gives up the ownership.
    export_ = recording.get();
    ASSERT_EQ(transmitter_.AddExport(kChannel, recording.release()), XMTR_OK);
    receiver_ = std::make_unique<Qx::Kel::Trace::CETBReceiver>(&database_);
}

void ChannelTest::TearDown()
{
    // The receiver goes first, so that any register access during its destruction still finds the
    // router model.
    receiver_.reset();
    router_.reset();
}

void ChannelTest::AddDevice(ChannelKind kind, BufferKind buffer)
{
    if (buffer == BufferKind::kRouter) {
        AddBuffer(kTbrRegisters, "cs_tbr", false, 1, kCpu);
        // Size code 1: 1024 words.
        router_ = std::make_unique<IpTesting::TbrModel>(kCpu, 0, kEtbBase, kPartNumber, 1);
        ASSERT_TRUE(router_->Attached());
        // The lock starts open, so Unlock in the router's module has nothing to write.
        router_->SetLock(IpTesting::CoreSightCellModel::Lock::Open);
    } else {
        AddBuffer("etb11");
        PlaceBuffer(64);
    }
    if (kind == ChannelKind::kSystemTrace) {
        // The source joins the device entry that AddBuffer made for this processor, so the buffer
        // has to be added first.
        auto* device = dynamic_cast<ChipIdLookupTesting::DatabaseEntry*>(database_.FindEntry(kCpu));
        ASSERT_NE(device, nullptr);
        ChipIdLookupTesting::DatabaseEntry& stm = device->AddModule("Source");
        stm.SetType("STM");
        stm.SetConnectionName(kCpu);
        stm.AddRegister(DatabaseRegister::Memory("ATB_POINTER", kStmBase));
    }
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCpu, IdWord(kind), 0, nullptr));
}

Qx::Kel::Trace::ETBChannelDriver& ChannelTest::Allocate(const char* cpu)
{
    driver_ = receiver_->AllocateChannel(cpu, &transmitter_, kChannel, 0);
    return *driver_;
}

std::string ChannelTest::OptionsFile(const std::map<std::string, std::string>& values)
{
    ChannelOptionsHandler handler;
    ChannelOptionList options = handler.BuildDefaultOptions();
    // Only keys among the default options are replaced; a key the handler does not know is dropped
    // without notice.
    for (auto& option : options) {
        const auto value = values.find(option.key);
        if (value != values.end()) {
            option.value = value->second;
        }
    }
    // The name is fixed, so a second call within a test writes over the first file.
    const std::string path = folder_ / "options.xml";
    handler.Save(options, path);
    return path;
}

void ChannelTest::Configure(const std::map<std::string, std::string>& values)
{
    driver_->SetConfiguration(OptionsFile(values).c_str());
    // Drops the calls noted so far, so that a test sees only what follows the configuration.
    Calls();
}

std::vector<std::string> ChannelTest::Calls()
{
    // After 3 calls were handed over and 2 more came in, only those 2 are returned.
    std::vector<std::string> calls(calls_.begin() + static_cast<std::ptrdiff_t>(callsRead_), calls_.end());
    callsRead_ = calls_.size();
    return calls;
}

ChannelStatus ChannelTest::Status()
{
    ChannelStatus status;
    driver_->GetChannelStatus(status);
    return status;
}

bool ChannelTest::LockFree()
{
    // The query runs on its own thread so that the wait for the lock can be limited to one second.
    // The future waits for its task when it is destroyed, so even a false answer is returned only
    // after the query has ended.
    auto query = std::async(std::launch::async, [this] {
        ChannelStatus status;
        driver_->GetCurrentChannelStatus(status);
    });
    const bool done = query.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    if (done) {
        try {
            // get() throws again whatever the query threw; a query that failed still got past the
            // lock.
            query.get();
        } catch (...) {
            // Only the lock is asked about.
        }
    }
    return done;
}

}  // namespace OnchipTesting
