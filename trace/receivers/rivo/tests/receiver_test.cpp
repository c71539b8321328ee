// The receiver in-process, on the process's capture front end whose data
// client is the probe stand-in in-process: its queries, the lookup of a
// CPU's driver, and the data source for saved files from the stand-ins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VedraFileChannelDriverTesting.h"
#include "data_source_testing.h"
#include "front_end.h"
#include "platform/dynamic_library.h"
#include "receiver_in_process.h"

namespace RivoReceiverTesting {
namespace {

using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::kReceiverCpuNameSize;
using Qx::Kel::Trace::RivoRcvr::Receiver;

TEST_F(ReceiverInProcess, QueriesAndTheDriverOfACpu)
{
    const std::unique_ptr<Receiver> made = MakeReceiver();
    Receiver& receiver = *made;
    // The next number is one more than the drivers attached in each state checked here: 1 with
    // none, 3 with two, and 2 after the first is released, although channel 1 is then free.
    EXPECT_EQ(receiver.GetNextAvailableChannelNum(), 1u);
    EXPECT_EQ(receiver.GetNumChannels(), 1u);
    EXPECT_EQ(receiver.GetChannelDriverForCpuName(kCpu), nullptr);
    EXPECT_EQ(receiver.GetTotalNumPins(0), 0u);
    // Without a driver the data source query throws, while the driver lookup above just gives
    // null.
    EXPECT_EQ(ErrorOf([&] { receiver.GetDataSourceForCpuName(kCpu); }), "operation failed : cannot get data source");

    CChannelDriver* first = receiver.AllocateChannel(kCpu, &transmitter_, 1, 0);
    CChannelDriver* second = receiver.AllocateChannel(kSecondCpu, &secondTransmitter_, 2, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(receiver.GetNextAvailableChannelNum(), 3u);
    EXPECT_EQ(receiver.GetNumAttachedCpus(), 2u);
    // Three buffers for two drivers, filled with 'x' beforehand: the untouched third one shows
    // that writing stops after the attached CPUs.
    std::vector<std::vector<char>> buffers(3, std::vector<char>(kReceiverCpuNameSize, 'x'));
    char* names[] = {buffers[0].data(), buffers[1].data(), buffers[2].data()};
    receiver.GetAttachedCpuNames(names);
    EXPECT_STREQ(names[0], kCpu);
    EXPECT_STREQ(names[1], kSecondCpu);
    EXPECT_EQ(buffers[2][0], 'x') << "only the drivers' buffers";
    receiver.GetAttachedCpuNames(nullptr);

    // Each CPU its own driver; another form of a name the first.
    const struct {
        const char* name;
        CChannelDriver* driver;
    } lookups[] = {{kCpu, first}, {kSecondCpu, second}, {"Armv8a_1", first}, {nullptr, first}};
    // Names are matched whole, so "Armv8a_1" does not find the second CPU and falls back to the
    // first driver, as null does. A result that is not null therefore does not prove that the CPU
    // was found.
    for (const auto& row : lookups) {
        EXPECT_EQ(receiver.GetChannelDriverForCpuName(row.name), row.driver) << (row.name ? row.name : "null");
    }

    // Stands for a driver this receiver did not make. The release may only compare the pointer,
    // since there is no driver object behind it to read.
    int foreign = 0;
    EXPECT_EQ(ErrorOf([&] { receiver.ReleaseChannel(reinterpret_cast<CChannelDriver*>(&foreign)); }),
              "operation failed : failed to release unknown channel driver");
    receiver.ReleaseChannel(nullptr);
    EXPECT_EQ(receiver.GetNumAttachedCpus(), 2u);
    receiver.ReleaseChannel(first);
    EXPECT_EQ(receiver.GetNumAttachedCpus(), 1u);
    // The fallback again: the remaining driver is now the first one.
    EXPECT_EQ(receiver.GetChannelDriverForCpuName(kCpu), second);
    EXPECT_EQ(receiver.GetNextAvailableChannelNum(), 2u);
}

TEST_F(ReceiverInProcess, ADriverThatCannotBeMadeIsNotKept)
{
    const std::unique_ptr<Receiver> made = MakeReceiver();
    Receiver& receiver = *made;
    EXPECT_EQ(ErrorOf([&] { receiver.AllocateChannel(nullptr, &transmitter_, 1, 0); }), "null parameter");
    EXPECT_EQ(receiver.GetNumAttachedCpus(), 0u);
    // A failed allocation must leave neither a driver in the receiver nor a channel in the front
    // end, so both are counted.
    EXPECT_EQ(receiver.GetFrontEnd()->numChannels(), 0u);
}

// The data source for saved files reads the samples the file channel driver
// loads; the receiver goes on without it.
TEST_F(ReceiverInProcess, TheFileDataSourceIsBoundToTheFileChannelDriver)
{
    const VedraFileChannelDriverTesting::Controls files;
    const std::string raw = folder_ / "capture.bin";
    // 24 bytes are three samples of 8 bytes, the number asked for after the load.
    QxTesting::WriteFile(raw, std::string(24, '\x5a'));
    {
        const std::unique_ptr<Receiver> receiver = MakeReceiver();
        auto* source = static_cast<Qx::Kel::Trace::CDataSourceBillow*>(receiver->GetFileDataSource());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(files.CreatedWith(nullptr), "");
        EXPECT_EQ(files.LiveDrivers(), 1);
        source->LoadFile(raw, 0, 2);
        uint64_t samples = 0;
        source->GetNumSamples(&samples);
        EXPECT_EQ(samples, 3u);
    }
    // The inner block has ended the receiver, and the file channel driver with it. For the data
    // sources, made is compared with destroyed, so the check does not depend on how many there
    // were.
    EXPECT_EQ(files.LiveDrivers(), 0);
    EXPECT_EQ(DataSourceTesting::Destroyed("RivoDataSource"), DataSourceTesting::Made("RivoDataSource"));

    // Each row breaks one link in making the file data source: its library, the file channel
    // driver's library, or the creation itself.
    const struct {
        const char* what;
        const char* variable;
        const char* value;
    } without[] = {{"RivoDataSource missing", Platform::kUnloadableLibrariesVariable, "RivoDataSource"},
                   {"VedraFileChannelDriver missing", Platform::kUnloadableLibrariesVariable, "VedraFileChannelDriver"},
                   {"no data source made", "DATASOURCE_TEST_CREATE", "null"}};
    for (const auto& row : without) {
        SCOPED_TRACE(row.what);
        // Declared before the receiver's block, so the row's setting holds for the receiver's
        // whole life.
        QxTesting::ScopedEnvironment environment;
        environment.Set(row.variable, row.value);
        {
            const std::unique_ptr<Receiver> receiver = MakeReceiver();
            EXPECT_EQ(receiver->GetFileDataSource(), nullptr);
            // A missing file data source must not keep a live channel from being made.
            EXPECT_NE(receiver->AllocateChannel(kCpu, &transmitter_, 1, 0), nullptr);
        }
        EXPECT_EQ(files.LiveDrivers(), 0) << "no file channel driver is left";
    }
}

}  // namespace
}  // namespace RivoReceiverTesting
