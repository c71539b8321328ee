// OCSDSampleManager's set-up: the decoder it builds from "Protocol", the data
// source's Init and the decoder-type parameter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "cpu_info.h"
#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/call_journal.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/trace_log_capture.h"
#include "lumenToolsError.h"
#include "ocsd_sample_manager.h"

namespace {

using Qx::Kel::Trace::OCSDSampleManager;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A configuration manager that answers register values as numbers.
class NumberConfigManager : public DecoderTesting::MapConfigManager {
public:
    void SetNumber(const std::string& key, std::uint32_t number) { numbers_[key] = number; }
    // Answers only from numbers_ and never asks the base class, so a property set through the base
    // is not seen here. An unknown key returns false and leaves value untouched. The lookup writes
    // nothing to the shared journal.
    bool GetProperty(const std::string& key, TracePropertyValue& value) override
    {
        const auto found = numbers_.find(key);
        if (found == numbers_.end()) return false;
        value = TracePropertyValue{TracePropertyValue::kNumber, "", found->second};
        return true;
    }

private:
    std::map<std::string, std::uint32_t> numbers_;
};

class CoresightSetup : public ::testing::Test {
protected:
    CoresightSetup()
    {
        // One journal takes the entries of both fakes, so a test can compare a single ordered
        // list.
        dataSource_.ShareJournal(journal_);
        config_.ShareJournal(journal_);
        manager_.Init(nullptr, nullptr, &dataSource_, nullptr, nullptr, &cpu_, 4);
    }

    DecoderTesting::CallJournal journal_;
    DecoderTesting::ScriptedDataSource dataSource_;
    NumberConfigManager config_;
    Qx::Kel::Trace::CpuInfo cpu_;
    // Holds raw pointers to the members above. Declared last, it is destroyed first, while they
    // still exist.
    OCSDSampleManager manager_;
};

TEST_F(CoresightSetup, ProtocolChoosesTheDecoderAndAnyOtherIsError25)
{
    // nullopt leaves the key out altogether, so GetProperty returns false, unlike a stored number
    // that is not supported, such as 9.
    const struct {
        std::optional<std::uint32_t> protocol;
        bool builds;
    } cases[] = {{std::nullopt, false}, {3, true}, {6, true}, {7, true}, {9, false}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.protocol.value_or(0));
        // Each row needs a fresh manager, because one that has already built a decoder keeps it
        // when given another configuration.
        OCSDSampleManager manager;
        NumberConfigManager config;
        if (entry.protocol) config.SetNumber("Protocol", *entry.protocol);
        manager.Init(nullptr, nullptr, &dataSource_, nullptr, nullptr, &cpu_, 4);
        // The data source and journal are shared by all rows; without this, the Init line of an
        // earlier row would break the exact match below.
        journal_.Clear();
        const DecoderTesting::TraceLogCapture log;
        if (entry.builds) {
            manager.SetDeviceConfigManager(&config);
            EXPECT_THAT(journal_.Lines(), ElementsAre("Init 32 0"));
        } else {
            try {
                manager.SetDeviceConfigManager(&config);
                // Reached only when nothing was thrown. It does not end the test, so the log and
                // journal checks still run.
                ADD_FAILURE() << "no error";
            } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
                EXPECT_EQ(std::string(error.GetErrorText()), "Corrupted data found");
            }
            // Matched letter for letter, spelling included. A missing protocol is reported as 0,
            // so the first row expects "(0)" and the last "(9)".
            const std::string expected =
                "OSCD Decode: Protcol not supported (" + std::to_string(entry.protocol.value_or(0)) + ")";
            EXPECT_THAT(log.Lines(), Contains(HasSubstr(expected)));
            // The protocol is rejected before the data source is initialised.
            EXPECT_TRUE(journal_.Lines().empty());
        }
    }
}

TEST_F(CoresightSetup, ASecondConfigurationManagerKeepsTheDecoderAndInitialisesTheSourceAgain)
{
    config_.SetNumber("Protocol", 7);
    manager_.SetDeviceConfigManager(&config_);
    NumberConfigManager other;
    // A different supported protocol, yet the source must see the same Init arguments both times.
    other.SetNumber("Protocol", 3);
    manager_.SetDeviceConfigManager(&other);
    EXPECT_THAT(journal_.Lines(), ElementsAre("Init 32 0", "Init 32 0"));
}

TEST_F(CoresightSetup, TheImageByteOrderAnswersTargetEndianityAndEachCallDecoratesItsOwnManager)
{
    DecoderTesting::ByteMapProgramSource image;
    manager_.SetProgramData(nullptr, &image);
    config_.SetNumber("Protocol", 7);
    config_.SetNumber("TargetEndianity", 5);
    // Asks for the current ConfigManager on each call, since every SetDeviceConfigManager may
    // replace it. EXPECT is used because ASSERT cannot return from a lambda that yields a value.
    const auto endianity = [this] {
        TracePropertyValue value;
        EXPECT_TRUE(manager_.ConfigManager()->GetProperty("TargetEndianity", value));
        return value.number;
    };

    manager_.SetDeviceConfigManager(&config_);
    EXPECT_EQ(endianity(), 5u);  // no byte order in the image: the manager's answer

    // With a byte order of 0 in the image, the answer becomes 1 and hides the 5 that config_ still
    // holds.
    image.SetEndianness(0);
    manager_.SetDeviceConfigManager(&config_);
    EXPECT_EQ(endianity(), 1u);

    NumberConfigManager other;
    other.SetNumber("Protocol", 7);
    // Only this manager has ETMID, so reading 0x41 back shows that lookups now reach it and not
    // config_.
    other.SetNumber("ETMID", 0x41);
    manager_.SetDeviceConfigManager(&other);
    TracePropertyValue value;
    ASSERT_TRUE(manager_.ConfigManager()->GetProperty("ETMID", value));
    EXPECT_EQ(value.number, 0x41u);
}

TEST_F(CoresightSetup, ANullConfigurationManagerIsError25)
{
    const DecoderTesting::TraceLogCapture log;
    EXPECT_THROW(manager_.SetDeviceConfigManager(nullptr), Qx::Kel::Lumen::lumenToolsError);
    // EXPECT_THROW checks just the exception's type; the log line tells which failure it was.
    EXPECT_THAT(log.Lines(), Contains(HasSubstr("OSCD Decode: Null Device Config Manager")));
}

TEST_F(CoresightSetup, DecoderTypeIsTwo)
{
    TracePropertyValue value;
    ASSERT_TRUE(manager_.GetParameter("Decoder_Type", value));
    EXPECT_EQ(value.kind, 2u);
    EXPECT_EQ(value.number, 2u);
    EXPECT_EQ(value.text, "Decoder_Type");
    // value is reused on purpose: it still holds "Decoder_Type", so finding "NONE" shows that a
    // failed lookup also writes the text.
    EXPECT_FALSE(manager_.GetParameter("Other", value));
    EXPECT_EQ(value.text, "NONE");
}

}  // namespace
