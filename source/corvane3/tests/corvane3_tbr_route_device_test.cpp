// Trace of vell2's Armv8a_0 into its trace buffer router, driven as the
// session drives it: a device from the platform library's GetDevice, its
// trace operations and a listener of the status records the route
// publishes from the caller's and from its status thread. The router, the
// replicator, the timestamp counter, the core's trace unit and the two CTIs
// of the flush trigger are models on the simulated debug port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "cortex_a_etm_testing.h"
#include "corvane3_ids.h"
#include "corvane3_library.h"
#include "corvane3_test_device.h"
#include "corvane3_testing/cell_fixture.h"
#include "ip_identity.h"
#include "ip_testing/access_log.h"
#include "ip_testing/coresight_cell_model.h"
#include "ip_testing/gtc_model.h"
#include "ip_testing/tbr_model.h"
#include "qx_testing/eventually.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "recording_listener.h"
#include "target_tbr.h"
#include "tbr_route_test_helpers.h"
#include "trace_route_platform.h"
#include "trace_status.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using IpTesting::AtbReplicatorModel;
using IpTesting::CountingWords;
using IpTesting::CrossTriggerModel;
using IpTesting::GtcModel;
using IpTesting::TbrModel;
using ::testing::ElementsAre;
using Testing::CellFixture;

constexpr const char* kDap = CellFixture::kDapProcessor;
constexpr const char* kCpu = "Armv8a_0";
constexpr const char* kEtb = "ETB";
constexpr const char* kRouter = "DebugCellTbr_0";
constexpr const char* kReplicator = "DebugCellAtbRep_0";
constexpr const char* kTimestampCounter = "GlobalTimestampCounter";
// Armv8a_0's halt enters its CTI on trigger 0; trigger 1 of the router's
// CTI flushes the router.
constexpr const char* kCoreCti = "CoreBayCsCti_0";
constexpr const char* kRouterCti = "DebugCellCsCti_0";
constexpr uint32_t kHaltTrigger = 0;
constexpr uint32_t kFlushTrigger = 1;

// STAT bits of the router the tests set, and CTRL's capture and reset bits.
constexpr uint32_t kWrapped = 1u << 0;
constexpr uint32_t kTriggered = 1u << 1;
constexpr uint32_t kCaptureOn = 1u << 0;
constexpr uint32_t kBufferReset = 1u << 2;
// OPSTAT: the formatter stopped on the flush trigger.
constexpr uint32_t kFormatterStopped = 1u << 1;
// The register span of a CoreSight cell.
constexpr uint64_t kCellSpan = 0x1000;

// The cells of Armv8a_0's path into its router, at their places in the SoC's
// tables; made after the debug port's simulation is reset.
struct ArmPathModels {
    explicit ArmPathModels(const Corvane3Device_t& soc) : soc_(soc) {}

    template <typename Model, typename... Arguments>
    std::unique_ptr<Model> At(const char* component, Arguments... arguments)
    {
        const ComponentTableEntry_t& entry = soc_.GetComponentEntryByName(component);
        return std::make_unique<Model>(kDap, entry.page, entry.baseAddress, arguments...);
    }

    // The router's writes of CTRL since the mark, by value.
    std::vector<uint32_t> RouterCtrlWrites(std::size_t mark) const
    {
        char address[48];
        std::snprintf(address, sizeof address, "address=0x%llx ",
                      static_cast<unsigned long long>(router->Base() + TbrModel::kCtrl));
        std::vector<uint32_t> values;
        for (const std::string& line : IpTesting::MemoryWrites(IpTesting::AccessLogSince(kDap, mark))) {
            const std::string::size_type data = line.find("data=0x");
            if (line.find(address) != std::string::npos && data != std::string::npos) {
                values.push_back(static_cast<uint32_t>(std::stoul(line.substr(data + 7), nullptr, 16)));
            }
        }
        return values;
    }

    // Whether the CTIs carry a flush trigger from the core's halt to the
    // router.
    bool FlushTriggerArmed() const
    {
        const uint32_t channels = coreCti->ChannelsRaisedBy(kHaltTrigger);
        return channels != 0 && routerCti->Reaches(channels, kFlushTrigger);
    }

    // Whether a CTI was written since the mark.
    bool CtiWritten(std::size_t mark) const
    {
        for (const std::string& line : IpTesting::MemoryWrites(IpTesting::AccessLogSince(kDap, mark))) {
            const std::string::size_type field = line.find("address=0x");
            if (field == std::string::npos) {
                continue;
            }
            const uint64_t address = std::stoull(line.substr(field + 10), nullptr, 16);
            for (const CrossTriggerModel* cti : {coreCti.get(), routerCti.get()}) {
                if (address >= cti->Base() && address < cti->Base() + kCellSpan) {
                    return true;
                }
            }
        }
        return false;
    }

    const Corvane3Device_t& soc_;
    std::unique_ptr<TbrModel> router = At<TbrModel>(kRouter, kTbrPartNumber, 3u);
    std::unique_ptr<AtbReplicatorModel> replicator = At<AtbReplicatorModel>(kReplicator);
    std::unique_ptr<GtcModel> timestampCounter = At<GtcModel>(kTimestampCounter);
    std::unique_ptr<CrossTriggerModel> coreCti = At<CrossTriggerModel>(kCoreCti);
    std::unique_ptr<CrossTriggerModel> routerCti = At<CrossTriggerModel>(kRouterCti);
    Testing::CortexAEtmModel etm;
};

// The records a listener got, from a count on.
std::vector<TraceStatus_t> RecordsFrom(const TestSoc::RecordingListener_t& listener, std::size_t from)
{
    std::vector<TraceStatus_t> records;
    const auto changes = listener.Changes();
    for (std::size_t index = from; index < changes.size(); ++index) {
        records.push_back(changes[index].status);
    }
    return records;
}

std::vector<int32_t> CodesOf(const std::vector<TraceStatus_t>& records)
{
    std::vector<int32_t> codes;
    for (const TraceStatus_t& record : records) {
        if (codes.empty() || codes.back() != record.code) {
            codes.push_back(record.code);
        }
    }
    return codes;
}

class ArmTraceThroughTheDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulated);
        environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
        std::string error;
        const Testing::GetDevice_t getDevice = Testing::BindGetDevice(error);
        ASSERT_NE(getDevice, nullptr) << error;
        device = getDevice(CellFixture::kDeviceName, static_cast<int>(kVell2DeviceId));
        ASSERT_NE(device, nullptr);
        device->RegisterGlobalComponent(kDap, kDapProcessorId, 0, 0, 0);
        device->SetChannelServer(&listener);
        // The cross-trigger manager takes the CTIs made before it.
        ASSERT_NE(device->GetTarget(kCoreCti, error), nullptr) << error;
        ASSERT_NE(device->GetTarget(kRouterCti, error), nullptr) << error;
    }
    void TearDown() override
    {
        if (device != nullptr) {
            device->Release();
        }
    }

    // Waits, at most five seconds, for a record from the count on that
    // holds; false when none came.
    bool AwaitRecord(std::size_t from, const std::function<bool(const TraceStatus_t&)>& holds) const
    {
        return QxTesting::Eventually([&] {
            const std::vector<TraceStatus_t> records = RecordsFrom(listener, from);
            return std::any_of(records.begin(), records.end(), holds);
        });
    }
    bool AwaitStop(std::size_t from) const
    {
        return AwaitRecord(from, [](const TraceStatus_t& record) { return record.code == TraceStatusCode::Stopped; });
    }
    std::size_t Count() const { return listener.Changes().size(); }
    TraceStatus_t LastRecord() const { return listener.Changes().back().status; }

    // A start on a router whose STAT bits are clear.
    bool Start()
    {
        models.router->SetStat(0);
        return device->StartTrace(kCpu, kEtb, error);
    }
    // The router ends its capture by itself, with the STAT bits given.
    void RouterStops(uint32_t stat)
    {
        models.router->SetStat(models.router->Stat() | stat);
        models.router->SetWord(TbrModel::kCtrl, models.router->Ctrl() & ~kCaptureOn);
    }
    // Capture of the words, ended by the router's trigger; the stop record.
    TraceStatus_t CaptureUntilTrigger(uint32_t words)
    {
        const std::size_t from = Count();
        EXPECT_TRUE(Start()) << error;
        models.router->Capture(CountingWords(words));
        RouterStops(kTriggered);
        EXPECT_TRUE(AwaitStop(from));
        return LastRecord();
    }

    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder settingsFolder;
    const bool simulated = EmuTgtLinkTesting::SimulateProcessor(kDap, false, true) && EmuTgtLinkTesting::Reset(kDap);
    // The SoC's tables, for the models' places.
    Testing::DevicePtr<Corvane3Device_t> tables = Testing::MakeDevice(kVell2DeviceId);
    ArmPathModels models{*tables};
    TestSoc::RecordingListener_t listener;
    IDevicePlatform_t* device = nullptr;
    std::string error;
};

TEST_F(ArmTraceThroughTheDevice, ConnectCaptureReadAndDisconnect)
{
    ASSERT_TRUE(device->ConnectTrace(kCpu, kEtb, error)) << error;
    EXPECT_THAT(CodesOf(RecordsFrom(listener, 0)),
                ElementsAre(TraceStatusCode::CpuAdded, TraceStatusCode::Connected));
    uint32_t atid = 0;
    ASSERT_TRUE(device->GetAtId(kCpu, atid, error)) << error;
    EXPECT_GE(atid, 16u);
    EXPECT_LE(atid, 47u);
    EXPECT_TRUE(models.FlushTriggerArmed());

    // A start resets and enables the router; the status thread moves the
    // progress on.
    std::size_t from = Count();
    const std::size_t mark = EmuTgtLinkTesting::AccessLogLines(kDap).size();
    ASSERT_TRUE(Start()) << error;
    const std::vector<uint32_t> ctrl = models.RouterCtrlWrites(mark);
    ASSERT_FALSE(ctrl.empty());
    EXPECT_NE(ctrl.front() & kBufferReset, 0u);
    EXPECT_NE(ctrl.back() & kCaptureOn, 0u);
    EXPECT_TRUE(models.etm.Enabled());
    ASSERT_TRUE(AwaitRecord(from, [](const TraceStatus_t& record) { return record.progress == 10; }));
    const std::vector<TraceStatus_t> started = RecordsFrom(listener, from);
    EXPECT_THAT(CodesOf(started), ElementsAre(TraceStatusCode::Configuring, TraceStatusCode::Recording));
    std::vector<int32_t> progress;
    for (const TraceStatus_t& record : started) {
        if (record.code == TraceStatusCode::Recording) {
            progress.push_back(record.progress);
        }
    }
    EXPECT_THAT(progress, ::testing::IsSupersetOf({5, 10}));

    // The buffer wraps.
    from = Count();
    models.router->Capture(CountingWords(models.router->Size() + 3));
    models.router->SetStat(models.router->Stat() | kWrapped);
    EXPECT_TRUE(AwaitRecord(from, [](const TraceStatus_t& record) {
        return record.text == "Recording trace data - buffer has wrapped" && record.bufferWrapped;
    }));
    RouterStops(kTriggered);
    ASSERT_TRUE(AwaitStop(from));
    EXPECT_EQ(LastRecord().subCode, 3);

    // Stopped by the router's trigger; 7 words and 8 words are both 4
    // samples, the words in pairs, the first low.
    for (const uint32_t words : {7u, 8u}) {
        SCOPED_TRACE(words);
        const TraceStatus_t stopped = CaptureUntilTrigger(words);
        EXPECT_EQ(stopped.subCode, 3);
        EXPECT_EQ(stopped.text,
                  "Receiver stopped due to Trace Trigger: " + std::to_string(4 * words) + " bytes of data available");
        EXPECT_TRUE(stopped.dataAvailable);
        EXPECT_EQ(device->AvailableTraceData(kCpu, kEtb, error), 4u);
        std::vector<uint64_t> samples(8, 0xBAD);
        uint64_t samplesRead = 0;
        ASSERT_TRUE(device->ReadTraceData(kCpu, kEtb, 0, samples.size(), samples.data(), samplesRead, error))
            << error;
        ASSERT_EQ(samplesRead, 4u);
        EXPECT_EQ(samples[0], (uint64_t{2} << 32) | 1u);
        EXPECT_EQ(samples[3], words == 8 ? (uint64_t{8} << 32) | 7u : 7u);
    }

    from = Count();
    ASSERT_TRUE(device->DisconnectTrace(kCpu, kEtb, error)) << error;
    EXPECT_EQ(CodesOf(RecordsFrom(listener, from)).back(), TraceStatusCode::Disconnected);
    EXPECT_FALSE(models.FlushTriggerArmed());
    EXPECT_EQ(models.router->ClaimTags(), 0u);
}

TEST_F(ArmTraceThroughTheDevice, StopsOnAnEmptyBuffer)
{
    ASSERT_TRUE(device->ConnectTrace(kCpu, kEtb, error)) << error;

    ASSERT_TRUE(Start()) << error;
    ASSERT_TRUE(device->StopTrace(kCpu, kEtb, error)) << error;
    TraceStatus_t stopped = LastRecord();
    EXPECT_EQ(stopped.code, TraceStatusCode::Stopped);
    EXPECT_EQ(stopped.subCode, 3);
    EXPECT_EQ(stopped.text, "Stopped due to user request - 0 bytes of data available");

    const std::size_t from = Count();
    ASSERT_TRUE(Start()) << error;
    RouterStops(0);
    ASSERT_TRUE(AwaitStop(from));
    stopped = LastRecord();
    EXPECT_EQ(stopped.subCode, 5);
    EXPECT_EQ(stopped.text, "Receiver stopped due to End All Trace: No data available");
    EXPECT_FALSE(stopped.dataAvailable);
    EXPECT_EQ(device->AvailableTraceData(kCpu, kEtb, error), 0u);
}

// A stop re-arms the flush trigger when the router's formatter stopped, and
// logs when it did not, only while the route is synchronized with the
// target.
TEST_F(ArmTraceThroughTheDevice, WithoutSynchronizationThereIsNoFlushTrigger)
{
    TraceRoutePlatform_t* route = device->GetTraceRoute(kCpu, kEtb, error);
    ASSERT_NE(route, nullptr) << error;
    for (const bool synchronized : {true, false}) {
        SCOPED_TRACE(synchronized);
        Testing::SynchronizeRoute(*route, synchronized);
        ASSERT_TRUE(device->ConnectTrace(kCpu, kEtb, error)) << error;
        EXPECT_EQ(models.FlushTriggerArmed(), synchronized);

        ASSERT_TRUE(Start()) << error;
        models.router->SetWord(TbrModel::kOpStat, kFormatterStopped);
        const std::size_t mark = EmuTgtLinkTesting::AccessLogLines(kDap).size();
        ASSERT_TRUE(device->StopTrace(kCpu, kEtb, error)) << error;
        EXPECT_EQ(models.CtiWritten(mark), synchronized) << "the trigger is re-armed";
        ASSERT_TRUE(device->DisconnectTrace(kCpu, kEtb, error)) << error;
        EXPECT_FALSE(models.FlushTriggerArmed());
    }
}

TEST(ArmTraceFlushLog, OnlyASynchronizedRouteLogsAFlushThatDidNotStopTheRouter)
{
    for (const bool synchronized : {true, false}) {
        SCOPED_TRACE(synchronized);
        QxTesting::InFreshProcessWithPlatformLog([synchronized](const std::string& logFile) {
            QxTesting::ScopedEnvironment environment;
            QxTesting::TemporaryFolder settingsFolder;
            environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
            QxTesting::ChildRequire(
                EmuTgtLinkTesting::SimulateProcessor(kDap, false, true) && EmuTgtLinkTesting::Reset(kDap),
                "the simulated debug port");
            const Testing::DevicePtr<Corvane3Device_t> tables = Testing::MakeDevice(kVell2DeviceId);
            ArmPathModels models{*tables};
            std::string error;
            const Testing::GetDevice_t getDevice = Testing::BindGetDevice(error);
            QxTesting::ChildRequire(getDevice != nullptr, error);
            IDevicePlatform_t* device = getDevice(CellFixture::kDeviceName, static_cast<int>(kVell2DeviceId));
            QxTesting::ChildRequire(device != nullptr, "a device");
            device->RegisterGlobalComponent(kDap, kDapProcessorId, 0, 0, 0);
            device->GetTarget(kCoreCti, error);
            device->GetTarget(kRouterCti, error);
            TraceRoutePlatform_t* route = device->GetTraceRoute(kCpu, kEtb, error);
            QxTesting::ChildRequire(route != nullptr, error);
            Testing::SynchronizeRoute(*route, synchronized);
            QxTesting::ChildRequire(device->ConnectTrace(kCpu, kEtb, error), error);
            QxTesting::ChildRequire(models.FlushTriggerArmed() == synchronized, "the trigger as synchronized");
            QxTesting::ChildRequire(device->StartTrace(kCpu, kEtb, error), error);
            QxTesting::ChildRequire(device->StopTrace(kCpu, kEtb, error), error);
            device->DisconnectTrace(kCpu, kEtb, error);
            device->Release();

            const bool logged =
                QxTesting::ReadFile(logFile).find(
                    "ARMV8A_TBR flushin trigger failed to stop formatter. Check cross triggering configuration") !=
                std::string::npos;
            QxTesting::ChildRequire(logged == synchronized, "the flush-in line only while synchronized");
        });
    }
}

// The router's ATB ids are its target's, out of the test's reach in the
// library: this case runs on a device of the same code built in the test.
TEST(ArmTraceRollback, AllAtbIdsTakenFailsTheConnectionUntilOneIsFree)
{
    QxTesting::ScopedEnvironment environment;
    QxTesting::TemporaryFolder settingsFolder;
    environment.Set("QX_TRACE_SETTINGS_DIR", settingsFolder.Path().string());
    CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    ArmPathModels models{cells.Device()};
    IDevicePlatform_t& device = cells.Device();
    TestSoc::RecordingListener_t listener;
    device.SetChannelServer(&listener);
    std::string error;
    ASSERT_NE(device.GetTarget(kCoreCti, error), nullptr) << error;
    ASSERT_NE(device.GetTarget(kRouterCti, error), nullptr) << error;

    TargetTbr_t* router = cells.Get<TargetTbr_t>(kRouter);
    ASSERT_NE(router, nullptr) << cells.Error();
    std::vector<uint32_t> taken;
    uint32_t atid = 0;
    while (router->AllocateAtid(&atid, error)) {
        taken.push_back(atid);
    }
    ASSERT_EQ(taken.size(), 32u);
    std::string poolText;
    EXPECT_FALSE(router->AllocateAtid(&atid, poolText));

    EXPECT_FALSE(device.ConnectTrace(kCpu, kEtb, error));
    EXPECT_EQ(error, poolText);
    EXPECT_THAT(CodesOf(RecordsFrom(listener, 0)), ElementsAre(TraceStatusCode::CpuAdded));
    EXPECT_FALSE(models.FlushTriggerArmed());
    EXPECT_EQ(models.router->ClaimTags(), 0u);

    router->ReleaseAtid(taken.back());
    ASSERT_TRUE(device.ConnectTrace(kCpu, kEtb, error)) << error;
    EXPECT_TRUE(models.FlushTriggerArmed());
    ASSERT_TRUE(device.DisconnectTrace(kCpu, kEtb, error)) << error;
    EXPECT_EQ(Testing::FreeAtids(*router), 1u);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
