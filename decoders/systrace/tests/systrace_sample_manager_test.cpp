// The system-trace sample manager: its decoder type, the packaging decoder it
// chooses, the pre-processing pass and the paging of the output into rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bin_fmtr.h"
#include "decoder_testing/map_config_manager.h"
#include "decoder_testing/recording_router.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp1_nibble_writer.h"
#include "decoder_testing/stp_record_writer.h"
#include "decoder_testing/trace_log_capture.h"
#include "lumenToolsError.h"
#include "stm_decode.h"
#include "systrace_sample_manager.h"

using namespace Qx::Kel::Trace;
using DecoderTesting::MapConfigManager;
using DecoderTesting::RecordingRouter;

namespace {

TracePropertyValue Number(std::uint32_t value)
{
    return TracePropertyValue{2, "", value};
}

// Counts rows (items ended by 0xFE) up to a capacity a test sets per read.
class CountingColumnTable : public CBinFmtr {
public:
    void FormatUnitOutput(std::uint32_t bytesToBufferEnd, TracePosition* position, const std::uint8_t* stream,
                          std::uint32_t* consumed, std::uint32_t* rowsDone, bool* full) override
    {
        *consumed = 0;
        *full = rowsThisRead >= capacity;
        for (std::uint32_t i = 0; i < bytesToBufferEnd && !*full; ++i) {
            *consumed = i + 1;
            if (stream[i] == 0xFF) break;
            if (stream[i] == 0xFE) {
                rows.push_back(position->sampleNumber++);
                ++rowsThisRead;
                ++*rowsDone;
                *full = rowsThisRead >= capacity;
            }
        }
    }
    void FormatSamples(std::uint32_t, const SampleRecord*, std::uint32_t*) override { }
    void FormatSamplesBackward(std::uint32_t, std::uint32_t, const SampleRecord*, std::uint32_t*) override { }
    void GetPositionRange(TracePosition*, TracePosition*) override { }

    void NewRead(std::uint32_t rowCapacity)
    {
        capacity = rowCapacity;
        rowsThisRead = 0;
    }

    std::uint32_t capacity = 100;
    std::uint32_t rowsThisRead = 0;
    std::vector<std::uint32_t> rows;
};

// A packaging decoder that writes a number of rows at the start and nothing
// after, journaling its calls.
class ScriptedPackaging : public CPackagingDecoderIF {
public:
    ScriptedPackaging(std::vector<std::string>& journal, CDecodeRouterIF* preprocessRouter)
        : journal_(journal)
        , preprocessRouter_(preprocessRouter)
    {
    }
    void SetDeviceConfigManager(CDeviceConfigManager*) override { journal_.push_back("SetDeviceConfigManager"); }
    void Init(CDataSourceBillow*, CpuInfo*, int) override { journal_.push_back("Init"); }
    void SetRouter(CDecodeRouterIF* router) override
    {
        journal_.push_back(router == preprocessRouter_ ? "SetRouter preprocess" : "SetRouter decode");
    }
    void Reset() override { journal_.push_back("Reset"); }
    void SeekRead(eTraceSeek kind, unsigned, TracePosition, unsigned count, std::uint32_t* outputSize,
                  std::uint8_t** output, bool* outputReady, bool* endOfData) override
    {
        journal_.push_back("SeekRead " + std::to_string(kind) + " " + std::to_string(count));
        *outputReady = false;
        *endOfData = kind != eTraceSeekStart;
        if (kind != eTraceSeekStart) return;
        std::uint32_t used = 0;
        for (std::uint32_t row = 0; row < rowsAtStart && used + 3 < *outputSize; ++row) {
            (*output)[used++] = 0x11;
            (*output)[used++] = 0xFE;
        }
        (*output)[used] = 0xFF;
        *outputReady = true;
    }

    std::uint32_t rowsAtStart = 25;

private:
    std::vector<std::string>& journal_;
    CDecodeRouterIF* preprocessRouter_;
};

class ScriptedSampleManager : public SampleManager {
public:
    ScriptedSampleManager(std::vector<std::string>& journal, CDecodeRouterIF* preprocessRouter)
        : journal_(journal)
        , preprocessRouter_(preprocessRouter)
    {
    }
    ScriptedPackaging* packaging = nullptr;

protected:
    std::unique_ptr<CPackagingDecoderIF> MakePackagingDecoder(std::uint32_t) override
    {
        auto made = std::make_unique<ScriptedPackaging>(journal_, preprocessRouter_);
        packaging = made.get();
        return made;
    }

private:
    std::vector<std::string>& journal_;
    CDecodeRouterIF* preprocessRouter_;
};

class SystraceSampleManagerTest : public ::testing::Test {
protected:
    void Start(MapConfigManager* config)
    {
        manager.SetDeviceConfigManager(config);
        manager.Init(&decodeRouter, &preprocessRouter, &source, &columnTable, nullptr, &cpu, 1);
        journal.clear();
    }
    bool Read(eTraceSeek kind, std::uint32_t rows)
    {
        columnTable.NewRead(rows);
        return manager.SeekRead(kind, 0, TracePosition{}, rows);
    }

    std::vector<std::string> journal;
    RecordingRouter decodeRouter;
    RecordingRouter preprocessRouter;
    DecoderTesting::ScriptedDataSource source;
    CountingColumnTable columnTable;
    CpuInfo cpu;
    ScriptedSampleManager manager{journal, &preprocessRouter};
};

TEST(SystraceSampleManager, AnswersOnlyTheDecoderType)
{
    SampleManager manager;
    TracePropertyValue value{6, "x", 9};
    EXPECT_FALSE(manager.GetParameter("Decoder_type", value));
    EXPECT_EQ(value.kind, 0u);
    EXPECT_EQ(value.text, "NONE");
    EXPECT_EQ(value.number, 0u);
    ASSERT_TRUE(manager.GetParameter("Decoder_Type", value));
    EXPECT_EQ(value.kind, 2u);
    EXPECT_EQ(value.text, "Decoder_Type");
    EXPECT_EQ(value.number, 3u);
    EXPECT_EQ(manager.GetFileCompanion(), nullptr);
}

TEST(SystraceSampleManager, TheStpVersionChoosesThePackagingDecoder)
{
    RecordingRouter router;
    DecoderTesting::ScriptedDataSource source;
    CpuInfo cpu;
    struct Case {
        const char* name;
        bool withManager;
        bool versionKnown;
        std::uint32_t version;
        bool stp2;
    };
    for (const Case& c : std::vector<Case>{{"no manager", false, false, 0, false},
                                           {"unknown version", true, false, 0, false},
                                           {"version 0", true, true, 0, false},
                                           {"version 1", true, true, 1, false},
                                           {"version 2", true, true, 2, true},
                                           {"version 3", true, true, 3, false}}) {
        SCOPED_TRACE(c.name);
        MapConfigManager config;
        if (c.versionKnown) config.SetTraceProperty("STM_STP_Version", Number(c.version));
        config.SetTraceProperty("STP_Split_Gray_Timestamp", TracePropertyValue{6, "3;17", 0});
        SampleManager manager;
        manager.SetDeviceConfigManager(c.withManager ? &config : nullptr);
        manager.Init(&router, &router, &source, nullptr, nullptr, &cpu, 1);
        auto* stp2 = dynamic_cast<CStm2Decoder*>(manager.PackagingDecoder());
        EXPECT_EQ(stp2 != nullptr, c.stp2);
        EXPECT_EQ(dynamic_cast<CStmDecode*>(manager.PackagingDecoder()) != nullptr, !c.stp2);
        if (stp2) {
            EXPECT_EQ(stp2->SplitGrayMasters(), (std::vector<std::uint16_t>{3, 17}));
        }
    }

    MapConfigManager badList;
    badList.SetTraceProperty("STM_STP_Version", Number(2));
    badList.SetTraceProperty("STP_Split_Gray_Timestamp", TracePropertyValue{6, "3;", 0});
    SampleManager manager;
    manager.SetDeviceConfigManager(&badList);
    EXPECT_THROW(manager.Init(&router, &router, &source, nullptr, nullptr, &cpu, 1), std::invalid_argument);
}

TEST_F(SystraceSampleManagerTest, TheFirstReadPreprocessesUnlessTheConfigurationSaysNo)
{
    Start(nullptr);  // no manager: "Needs_Preprocess" is unknown
    Read(eTraceSeekStart, 100);
    EXPECT_EQ(journal, (std::vector<std::string>{"SetRouter preprocess", "SeekRead 0 500", "SeekRead 3 500",
                                                 "SetRouter decode", "Reset", "SeekRead 0 100", "SeekRead 3 100"}));
    journal.clear();
    Read(eTraceSeekStart, 100);  // preprocessed: the check is not asked again
    EXPECT_EQ(journal, (std::vector<std::string>{"SeekRead 0 100", "SeekRead 3 100"}));

    MapConfigManager config;
    config.SetTraceProperty("Needs_Preprocess", Number(0));
    Start(&config);
    Read(eTraceSeekStart, 100);
    EXPECT_EQ(journal, (std::vector<std::string>{"SeekRead 0 100", "SeekRead 3 100"}));
}

TEST_F(SystraceSampleManagerTest, ASecondPreprocessPassResetsThePreprocessRouterFirst)
{
    Start(nullptr);
    manager.Preprocess(nullptr, nullptr);
    EXPECT_EQ(preprocessRouter.ResetCount(), 0);
    manager.Preprocess(nullptr, nullptr);
    EXPECT_EQ(preprocessRouter.ResetCount(), 1);
    manager.Reset();  // resets both routers and forgets the pass
    EXPECT_EQ(preprocessRouter.ResetCount(), 2);
    EXPECT_EQ(decodeRouter.ResetCount(), 1);
    manager.Preprocess(nullptr, nullptr);
    EXPECT_EQ(preprocessRouter.ResetCount(), 2);
}

TEST_F(SystraceSampleManagerTest, RowsArePagedFromTheSameOutputBeforeTheDecoderIsAskedAgain)
{
    MapConfigManager config;
    config.SetTraceProperty("Needs_Preprocess", Number(0));
    Start(&config);
    EXPECT_TRUE(Read(eTraceSeekStart, 10));
    EXPECT_EQ(columnTable.rowsThisRead, 10u);
    EXPECT_TRUE(Read(eTraceSeekNextPage, 10));
    EXPECT_EQ(columnTable.rowsThisRead, 10u);
    EXPECT_EQ(journal, std::vector<std::string>{"SeekRead 0 10"});
    EXPECT_TRUE(Read(eTraceSeekNextPage, 10));
    EXPECT_EQ(columnTable.rowsThisRead, 5u);
    EXPECT_EQ(journal, (std::vector<std::string>{"SeekRead 0 10", "SeekRead 3 10"}));
    EXPECT_EQ(columnTable.rows.size(), 25u);
    EXPECT_EQ(columnTable.rows.back(), 24u);  // the trace position moves on with each row
    EXPECT_TRUE(Read(eTraceSeekNextPage, 10));
    EXPECT_EQ(columnTable.rowsThisRead, 0u);
}

TEST_F(SystraceSampleManagerTest, UnsupportedSeekKindsRaiseError4AfterALogLine)
{
    MapConfigManager config;
    config.SetTraceProperty("Needs_Preprocess", Number(0));
    Start(&config);
    for (const auto& [kind, line] :
         std::vector<std::pair<int, std::string>>{{eTraceSeekEnd, "Trace Decoder: SeekRead type unsupported."},
                                                  {eTraceSeekPercentage, "Trace Decoder: SeekRead type unsupported."},
                                                  {9, "Trace Decoder: unknown SeekRead type."}}) {
        SCOPED_TRACE(kind);
        const DecoderTesting::TraceLogCapture log;
        try {
            Read(static_cast<eTraceSeek>(kind), 10);
            FAIL() << "no error";
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            EXPECT_STREQ(error.GetErrorText(), "Trace Decoder: Data seek method is not supported by this decoder.");
        }
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_THAT(log.Lines()[0], ::testing::EndsWith(line));
    }
    EXPECT_TRUE(journal.empty());
}

TEST(SystraceSampleManager, StpVersion1CapturesDecodeThroughThePinDecoder)
{
    RecordingRouter router;
    DecoderTesting::ScriptedDataSource source;
    CountingColumnTable columnTable;
    CpuInfo cpu;
    MapConfigManager config;
    config.SetTraceProperty("Needs_Preprocess", Number(0));
    SampleManager manager;
    manager.SetDeviceConfigManager(&config);
    config.SetTraceProperty("STM_Buffer_Wrapped", Number(0));
    const auto nibbles = DecoderTesting::Stp1NibbleWriter().Nulls(15).Master8(3).DataMts(1, 0x42, 0).Elements();
    source.AddBuffer(0, DecoderTesting::StpRecordWriter().Samples(1, nibbles).End().buffer());
    manager.Init(&router, &router, &source, &columnTable, nullptr, &cpu, 1);
    manager.SeekRead(eTraceSeekStart, 0, TracePosition{}, 10);
    EXPECT_EQ(router.ControlWords(), (std::vector<std::uint64_t>{0x4000, 0xC000}));
    ASSERT_EQ(router.Messages().size(), 1u);
    EXPECT_EQ(router.Messages()[0].record[1], 3);
}

}  // namespace
