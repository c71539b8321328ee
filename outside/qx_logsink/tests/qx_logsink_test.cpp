// The host-logger stand-in's records, as the web trace service and the tests
// rely on them.
#include <gtest/gtest.h>

#include "qx_logsink.h"
#include "qx_logsink_testing.h"

namespace {

TEST(QxLogSink, KeepsFormattedAndFinishedLinesWhileRecording)
{
    Logging::ILogger* logger = Logging::LoggerFactory::Instance();
    ASSERT_NE(logger, nullptr);
    QxLogSinkTest_Clear();
    EXPECT_FALSE(Logging::LoggerFactory::IsCurrentInstanceEnabled());
    logger->WriteText(nullptr, 41, 3, 2, "dropped while off");
    EXPECT_EQ(QxLogSinkTest_RecordCount(), 0u);

    {
        QxLogSinkTesting::RecordingScope recording;
        EXPECT_TRUE(Logging::LoggerFactory::IsCurrentInstanceEnabled());
        logger->Write(nullptr, 42, 3, 0, "Failed to listen on port %u: %s", 50000u, "Address already in use");
        logger->WriteText(nullptr, 42, 3, 5, "a library line\n");
        logger->WriteText(nullptr, 41, 3, 3, nullptr);

        const auto records = QxLogSinkTesting::Records();
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].context, nullptr);
        EXPECT_EQ(records[0].category, 42);
        EXPECT_EQ(records[0].level, 3);
        EXPECT_EQ(records[0].kind, 0);
        EXPECT_EQ(records[0].text, "Failed to listen on port 50000: Address already in use");
        EXPECT_EQ(records[1].kind, 5);
        EXPECT_EQ(records[1].text, "a library line\n");
        EXPECT_EQ(records[2].text, "");
        QxLogSinkRecord past;
        EXPECT_FALSE(QxLogSinkTest_Record(3, &past));
    }
    EXPECT_FALSE(Logging::LoggerFactory::IsCurrentInstanceEnabled());
    EXPECT_EQ(QxLogSinkTest_RecordCount(), 0u);
}

}  // namespace
