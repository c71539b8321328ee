// The bus-watch use case as the decoding side reads it: the bus-watch decode
// unit, driven as the decoder's host drives it over the settings folder the
// enabled module published into, turns the counter words of the published
// source id into the use case's rows, the clock rate divided by the
// module's divide factor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus_watch_operation.h"
#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_host.h"
#include "monitor_fixture.h"

namespace {

using MonitorTesting::Part;
using PropertyParts::Number;
using ReferenceCounting::Held;
using TargetOperations::BusWatchOperation;

// The unit's master and monitor words.
constexpr std::uint8_t kMaster = 0x30;
constexpr std::uint32_t Counter(std::uint32_t index, std::uint32_t sid, std::uint32_t value)
{
    return (4 + index) << 29 | sid << 24 | value;
}

struct BusWatchParts {
    static constexpr const char* kDatabase = "bus_watch_parts.xml";
};

class BusWatchOperationDecoding : public MonitorTesting::MonitorTest<BusWatchOperation, BusWatchParts> {};

// The detail text and value of the first row the unit writes for the
// record.
std::string FirstRow(DecodeUnitTesting::UnitHost& host, std::uint32_t sid)
{
    const std::vector<std::uint8_t> record =
        DecodeUnitTesting::MessageRecord(kMaster)
            .Words({Counter(0, sid, 5000), Counter(1, sid, 3000), Counter(2, sid, 400), Counter(3, sid, 100)})
            .Bytes();
    const std::vector<DecodeUnitTesting::OutputRow> rows = DecodeUnitTesting::ReadOutput(
        host.Decode(record, 2048),
        {{0, 1}, {1, 0}, {3, 0}, {4, 0}, {5, 8}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 1}, {11, 8}, {13, 0}});
    if (rows.empty()) {
        return "no row";
    }
    return rows[0].Item(8).text + " = " + std::to_string(rows[0].Item(5).number);
}

TEST_F(BusWatchOperationDecoding, TheUnitReadsThePublishedUseCase)
{
    // The unit's host publishes a profile's trace folders of its own; the
    // module publishes into that settings folder.
    DecodeUnitTesting::UnitHost host("StmBusWatchDecoder", ModuleTesting::kCpu);
    Held<BusWatchOperation> operation(new BusWatchOperation(server_));
    operation->InitFromPropertyDatabase(database_);
    operation->AttachAdapter(&target_);
    const Held<TargetOperations::IProperty> tree = Tree({Part("module 1"), Part("mode 2"), Part("trace mode"),
                                                         Part("sliding window", Number(1000)), Part("cr", Number(200))});
    operation->SetRootProperty(tree.get());
    std::string error;
    std::int32_t job = -1;
    ASSERT_TRUE(operation->ProgramJob(true, nullptr, error, job)) << error;

    host.Connect(&host.manager, {kMaster});
    // Source id 8, divide factor 6: 5000 / 1000 x (200 / 6).
    EXPECT_EQ(FirstRow(host, 8), "Bus Throughput(MBytes/s) = ThroughPutCounter0 / Sliding Time Window = 165");
    EXPECT_EQ(FirstRow(host, 2), "Throughput Counter0 = 5000") << "a source id of no use case";
}

}  // namespace
