/*
 * Drives TargetTbr_t, the driver of a trace buffer router, against TbrModel, a register model
 * attached to a simulated cell. A typical test connects, starts a capture, lets the model take in
 * counting words, stops, and then reads samples, attributes or settings back. It judges the
 * outcome by the driver's results and error texts, by the model's registers, and by the cell's
 * access log from a mark taken just before the step under test. Options travel through a property
 * tree into the driver and come out again through a uConfig. The last test polls the status from a
 * second thread and checks the order of the recorded accesses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "corvane3_testing/cell_fixture.h"
#include "evx_testing/access_lines.h"
#include "ip_identity.h"
#include "ip_testing/tbr_model.h"
#include "property_tree_helpers.h"
#include "qx_testing/temporary_folder.h"
#include "target_tbr.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane3 {
namespace {

using evx_testing::mem_write_line;
using IpTesting::CountingWords;
using IpTesting::TbrModel;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using TargetOperations::StringProperty;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kRouter = "DebugCellTbr_0";
constexpr const char* kRouterProcessor = "Vell2/DebugCellTbr_0";
// Counted in 32-bit words. Samples are 64 bits wide, so a full buffer reads back as 4096 / 2 =
// 2048 samples.
constexpr uint32_t kBufferWords = 4096;

// The names of the option properties directly below the root.
std::vector<std::string> OptionNames(IProperty& root)
{
    // The names keep the order of the tree, which lets tests compare them with ElementsAre and so
    // check the order of the options too.
    std::vector<std::string> names;
    for (const auto& child : SubPropertiesOf(root)) {
        names.push_back(child->GetName());
    }
    return names;
}

// Changes the property tree only; the driver takes the value over when the test calls
// RefreshTraceProperties with the same root. It returns void because ASSERT_TRUE needs that, and a
// failure in it leaves this helper but not the calling test.
void SetOption(IProperty* root, const char* name, const char* value)
{
    const Held<TargetOperations::IStringProperty> text{CastIString(FindProperty(root, name))};
    ASSERT_TRUE(text) << name;
    ASSERT_TRUE(text->SetValue(value)) << name;
}

// A plain root property the test owns.
Held<IProperty> NewRoot()
{
    // The factory returns the attachable interface while the tests work with IProperty, so the
    // pointer is cast across to the other interface of the same object before Held takes charge of
    // it.
    TargetOperations::IAttachableProperty* root = MakePlainProperty("Trace");
    return Held<IProperty>(dynamic_cast<IProperty*>(root));
}

class TargetTbr : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The members below are initialised before SetUp runs, so this is the first point where a
        // failed cell or a missing driver can be reported. A fatal failure here keeps the test
        // body from running with a null target.
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    void Connect() { ASSERT_TRUE(target->ConnectTrace(error)) << error; }

    // The router's writes of a register since the mark.
    std::size_t WritesOf(uint32_t offset, std::size_t mark)
    {
        // The space after the address belongs to the search text: it makes the whole address
        // match, so a longer address that begins with the same digits is not counted.
        char address[32];
        std::snprintf(address, sizeof address, "address=0x%llx ",
                      static_cast<unsigned long long>(router->Base() + offset));
        const std::vector<std::string> writes = cells.Writes(mark);
        return static_cast<std::size_t>(std::count_if(writes.begin(), writes.end(), [&](const std::string& line) {
            return line.find(address) != std::string::npos;
        }));
    }

    // Must stay the first member: the model and the driver below are obtained from it in their
    // initialisers, and members are destroyed in reverse order, so the model goes before the cell
    // it is attached to.
    Testing::CellFixture cells;
    std::unique_ptr<TbrModel> router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    TargetTbr_t* target = cells.Get<TargetTbr_t>(kRouter);
    std::string error;
};

TEST_F(TargetTbr, ConnectReadsTheSizeAndTheStatusAndCounts)
{
    // Two connections need two disconnections. The claim tags show which one closes the driver:
    // they stay 0xF after the first and drop to 0 after the second.
    Connect();
    Connect();
    int32_t kind = -1;
    std::string value;
    ASSERT_TRUE(target->GetTraceAttribute("ETB Size", value, kind, error)) << error;
    EXPECT_EQ(value, "4096");
    target->DisconnectTrace();
    EXPECT_EQ(router->ClaimTags(), 0xFu) << "still connected once";
    target->DisconnectTrace();
    EXPECT_EQ(router->ClaimTags(), 0u);
}

TEST_F(TargetTbr, AFailingStatusAfterTheOpenKeepsTheHandleAndDoesNotCount)
{
    // The open succeeds and sets the claim tags before the status read fails, so the connection
    // fails halfway, with the driver open but no connection counted.
    router->FailReads(TbrModel::kStat);
    EXPECT_FALSE(target->ConnectTrace(error));
    EXPECT_EQ(error, "Register/memory read failure");
    EXPECT_EQ(router->ClaimTags(), 0xFu) << "the driver stays open";
    // The old model has to go first. A plain assignment would build the new model while the old
    // one was still attached.
    router.reset();
    router = cells.Attach<TbrModel>(kRouter, kTbrPartNumber, 3u);
    // The new model stands for the same router, which the driver has already claimed, so the tags
    // are put back by hand.
    router->SetClaimTags(0xF);
    const std::size_t mark = cells.Mark();
    Connect();
    EXPECT_THAT(cells.Writes(mark), IsEmpty()) << "the open driver is not opened again";
    // A single disconnect is enough to release the claim. Had the failed attempt been counted, the
    // tags would still be 0xF here.
    target->DisconnectTrace();
    EXPECT_EQ(router->ClaimTags(), 0u) << "one connection counted";
}

TEST_F(TargetTbr, StartProgramsOnlyChangedSettings)
{
    // The test walks through four starts: a first one that programs, one on an enabled router that
    // writes nothing, one after a stop with the same settings, and one after a changed trigger.
    // The mark is renewed before each start so that its writes are counted alone.
    Connect();
    std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_EQ(WritesOf(TbrModel::kOpCtrl, mark), 1u);
    EXPECT_EQ(router->Ctrl() & 1, 1u);

    mark = cells.Mark();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_THAT(cells.Writes(mark), IsEmpty()) << "an enabled router is left alone";

    ASSERT_TRUE(target->StopCapture(error)) << error;
    mark = cells.Mark();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_EQ(WritesOf(TbrModel::kOpCtrl, mark), 0u) << "unchanged settings are not programmed";

    ASSERT_TRUE(target->StopCapture(error)) << error;
    // The router is stopped before the options are changed, because they are read-only while it is
    // enabled.
    Held<IProperty> root = NewRoot();
    target->AddTraceProperties(root.get());
    SetOption(root.get(), "Trigger type", "After");
    target->RefreshTraceProperties(root.get());
    // The second refresh replaces the first before any start, so the next start has to program
    // \"Before\" and nothing left over from \"After\".
    SetOption(root.get(), "Trigger type", "Before");
    target->RefreshTraceProperties(root.get());
    mark = cells.Mark();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    EXPECT_EQ(WritesOf(TbrModel::kOpCtrl, mark), 1u) << "a changed trigger is programmed";
    EXPECT_EQ(router->Word(TbrModel::kTrgCnt), 8u) << "only the last trigger type counts";

    QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
    // The configuration is written from the driver's own settings, which shows that the refresh
    // reached them and not just the registers.
    target->GetTraceConfiguration(settings);
    EXPECT_EQ(settings.GetVariable("TRIGGER", "CHANNEL-SETUP").value, "Before");
}

TEST_F(TargetTbr, AStartWithResetProgramsAgain)
{
    Connect();
    // An earlier start with the same settings has already programmed the router, so without the
    // reset the next start would write OPCTRL no more. The reset discards that knowledge.
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    ASSERT_TRUE(target->StopCapture(error)) << error;
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->StartCapture(true, error)) << error;
    EXPECT_EQ(WritesOf(TbrModel::kOpCtrl, mark), 2u) << "the reset's programming and the settings'";
}

TEST_F(TargetTbr, StopFlushesThenDisables)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    const std::size_t mark = cells.Mark();
    ASSERT_TRUE(target->StopCapture(error)) << error;
    const uint32_t opctrl = 0x1023;  // as programmed from the defaults
    // The order matters: the flush has to go out while the router is still enabled. It is the
    // programmed value with bit 0x40 added, 0x1023 | 0x40 = 0x1063, and the write of 0 to CTRL
    // follows it.
    EXPECT_THAT(cells.Writes(mark),
                ElementsAre(mem_write_line(router->Page(), router->Base() + TbrModel::kOpCtrl, opctrl | 0x40),
                            mem_write_line(router->Page(), router->Base() + TbrModel::kCtrl, 0)));
    EXPECT_EQ(router->Ctrl() & 1, 0u);

    // With CTRL held at 1 the disable cannot take effect, and the stop has to report that instead
    // of claiming success.
    router->Stick(TbrModel::kCtrl);
    router->SetWord(TbrModel::kCtrl, 1);
    EXPECT_FALSE(target->StopCapture(error));
    EXPECT_EQ(error, "Hardware could not be programmed");
}

TEST_F(TargetTbr, AWrappedBufferIsReadOnceAsSamplesFromTheOldest)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    // The words count up from 1, so 4106 words overwrite the first ten and the oldest one left is
    // 11. The buffer then holds 11 to 4106.
    router->Capture(CountingWords(kBufferWords + 10));
    ASSERT_TRUE(target->StopCapture(error)) << error;

    int32_t kind = -1;
    std::string value;
    ASSERT_TRUE(target->GetTraceAttribute("Buffer Wrapped", value, kind, error)) << error;
    EXPECT_EQ(value, "1");

    // Room for twice the samples that exist, so the count of 2048 comes from the buffer and not
    // from the size of the request.
    std::vector<uint64_t> samples(4096);
    uint64_t read = 0;
    ASSERT_TRUE(target->ReadData(0, samples.size(), samples.data(), &read, error)) << error;
    ASSERT_EQ(read, 2048u);
    // The earlier word of a pair is the low half: words 11 and 12 make the first sample, 4105 and
    // 4106 the last.
    EXPECT_EQ(samples[0], (uint64_t{12} << 32) | 11);
    EXPECT_EQ(samples[2047], (uint64_t{4106} << 32) | 4105);

    const std::size_t mark = cells.Mark();
    // A request that runs over the end is cut short: from sample 2000 there are 2048 - 2000 = 48
    // left. Starting at 2048 itself is an error and not an empty read.
    ASSERT_TRUE(target->ReadData(2000, 100, samples.data(), &read, error)) << error;
    EXPECT_EQ(read, 48u);
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty()) << "the cache answers";
    EXPECT_FALSE(target->ReadData(2048, 1, samples.data(), &read, error));
    EXPECT_EQ(error, "Attempt to read past the end of data");

    // Reading the data out must not lose the wrapped state, so the attribute is asked for again
    // afterwards.
    ASSERT_TRUE(target->GetTraceAttribute("Buffer Wrapped", value, kind, error)) << error;
    EXPECT_EQ(value, "1");
}

TEST_F(TargetTbr, AnOddWordCountIsPaddedAndReadsAreRefusedWhileEnabled)
{
    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    // Five words, 0x100 to 0x104, make two full samples and a third that has just its low half.
    router->Capture(CountingWords(5, 0x100));
    std::vector<uint64_t> samples(8);
    uint64_t read = 0;
    EXPECT_FALSE(target->ReadData(0, 8, samples.data(), &read, error));
    EXPECT_EQ(error, "Cannot read data while ETB is enabled");
    // The router is still enabled here, so the text shows that the null pointer is checked before
    // the enabled state.
    EXPECT_FALSE(target->ReadData(0, 8, nullptr, &read, error));
    EXPECT_EQ(error, "Invalid null buffer pointer passed in.");

    ASSERT_TRUE(target->StopCapture(error)) << error;
    ASSERT_TRUE(target->ReadData(0, 8, samples.data(), &read, error)) << error;
    ASSERT_EQ(read, 3u);
    EXPECT_EQ(samples[2], 0x104u) << "a zero high half";
}

TEST_F(TargetTbr, ACaptureTheRouterEndsItselfIsReadAfresh)
{
    Connect();
    std::vector<uint64_t> samples(8);
    uint64_t read = 0;
    // Two rounds are needed: the second would return 0x100 again if the samples cached in the
    // first outlived the new start.
    for (const uint32_t first : {0x100u, 0x200u}) {
        ASSERT_TRUE(target->StartCapture(true, error)) << error;
        router->Capture(CountingWords(4, first));
        // Clearing CTRL in the model imitates a router that ends the capture by itself. The driver
        // gets no StopCapture call and has to notice from the register that reading is allowed.
        router->SetWord(TbrModel::kCtrl, 0);
        ASSERT_TRUE(target->ReadData(0, 8, samples.data(), &read, error)) << error;
        ASSERT_EQ(read, 2u);
        EXPECT_EQ(samples[0], (uint64_t{first + 1} << 32) | first);
    }
}

TEST_F(TargetTbr, Attributes)
{
    Connect();
    // With the write pointer at word 30 and no wrap, 30 words are available, which is 30 * 4 = 120
    // bytes.
    router->SetWord(TbrModel::kRamWPtr, 30);
    const struct {
        const char* name;
        const char* value;
        int32_t kind;
    } cases[] = {
        {"Buffer Wrapped", "0", 0}, {"ETMIsBufferWrapped", "0", 0}, {"STM_Buffer_Wrapped", "0", 0},
        {"ETB Size", "4096", 2},    {"ETB Samples", "30", 2},       {"BufferSampleSize", "120", 2},
        {"ZEL Source", "1", 0},     {"ZEL_Protocol", "1", 0},
    };
    for (const auto& row : cases) {
        std::string value;
        int32_t kind = -1;
        ASSERT_TRUE(target->GetTraceAttribute(row.name, value, kind, error)) << row.name << error;
        EXPECT_EQ(value, row.value) << row.name;
        EXPECT_EQ(kind, row.kind) << row.name;
    }
    std::string value;
    int32_t kind = -1;
    // Names must match exactly: \"ZEL_Protocol\" with the underscore is known, the same name with
    // a space is not.
    EXPECT_FALSE(target->GetTraceAttribute("ZEL Protocol", value, kind, error));
    EXPECT_EQ(error, "Unknown attribute: ZEL Protocol");
    EXPECT_TRUE(target->SetTraceAttribute("ETB Size", "1", error));
    EXPECT_FALSE(target->LookupCharacteristic("DebugCellTbr_0", "Key", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: Key");
}

TEST_F(TargetTbr, AtidsSixteenToFortySeven)
{
    uint32_t atid = 0;
    // The range holds 32 ids, handed out from the lowest up, and the next request fails.
    for (uint32_t expected = 16; expected <= 47; ++expected) {
        ASSERT_TRUE(target->AllocateAtid(&atid, error)) << error;
        EXPECT_EQ(atid, expected);
    }
    EXPECT_FALSE(target->AllocateAtid(&atid, error));
    EXPECT_EQ(error, "No availalble ATIDs for the TBR");
    // 15 and 48 lie just outside the range. Releasing them must free nothing, so the request after
    // them still fails, whereas releasing 20 makes exactly that id available again.
    target->ReleaseAtid(15);
    target->ReleaseAtid(48);
    EXPECT_FALSE(target->AllocateAtid(&atid, error));
    target->ReleaseAtid(20);
    ASSERT_TRUE(target->AllocateAtid(&atid, error)) << error;
    EXPECT_EQ(atid, 20u);
}

TEST_F(TargetTbr, PropertiesFollowTheConnectionTypeAndLockWhileEnabled)
{
    Held<IProperty> root = NewRoot();
    target->AddTraceProperties(root.get());
    EXPECT_THAT(OptionNames(*root), ElementsAre("Connection Type", "Buffer Type", "Trigger type"));
    EXPECT_STREQ(GetStringProperty(root.get(), "Buffer Type"), "Circular");
    EXPECT_STREQ(GetStringProperty(root.get(), "Trigger type"), "None");

    // The choice takes effect in steps: the refresh carries it into the driver, and a tree built
    // afterwards shows the two extra options for the remote buffer. The old tree is not looked at
    // again.
    SetOption(root.get(), "Connection Type", "Remote-Memory");
    target->RefreshTraceProperties(root.get());
    Held<IProperty> remote = NewRoot();
    target->AddTraceProperties(remote.get());
    EXPECT_THAT(OptionNames(*remote), ElementsAre("Connection Type", "Buffer Type", "Trigger type",
                                                  "Buffer Address / IP Address", "Buffer Size / Core Id"));
    const Held<StringProperty> connection{CastString(FindProperty(remote.get(), "Connection Type"))};
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->GetValueAttributes().size(), 2u);
    EXPECT_STREQ(connection->GetValueAttributes()[1].GetValue(), "Remote-Memory");

    // A name that differs in case is no option.
    Held<IProperty> other = NewRoot();
    auto* attachable = dynamic_cast<TargetOperations::IAttachableProperty*>(other.get());
    TargetOperations::IAttachableProperty* wrongCase = MakeStringProperty("Trigger Type", "After");
    attachable->AttachSubProperty(wrongCase);
    // Gives up the test's own reference once the property has been attached to the tree.
    wrongCase->Release();
    target->RefreshTraceProperties(other.get());
    QX_KEL::uConfig settings(QX_KEL::uConfig::kXml);
    target->GetTraceConfiguration(settings);
    // The driver still holds its default trigger, so the unknown name was passed over without
    // disturbing the setting.
    EXPECT_EQ(settings.GetVariable("TRIGGER").value, "None");

    Connect();
    ASSERT_TRUE(target->StartCapture(false, error)) << error;
    // A new tree is built after the start, as the check is on properties added while the router is
    // enabled.
    Held<IProperty> locked = NewRoot();
    target->AddTraceProperties(locked.get());
    const Held<StringProperty> buffer{CastString(FindProperty(locked.get(), "Buffer Type"))};
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->IsReadOnly());
}

TEST_F(TargetTbr, SettingsRoundTripThroughTheFile)
{
    QxTesting::TemporaryFolder folder;
    const std::string path = folder / "TraceCntrl-Tbr.xml";
    Held<IProperty> root = NewRoot();
    target->AddTraceProperties(root.get());
    SetOption(root.get(), "Trigger type", "About");
    SetOption(root.get(), "Buffer Type", "Stop-on-full");
    target->RefreshTraceProperties(root.get());
    {
        // The writing object lives in its own block and is gone before another one reads the path,
        // so the values loaded below come from the disk.
        QX_KEL::uConfig file(QX_KEL::uConfig::kXml);
        file.SetPath(path.c_str());
        target->GetTraceConfiguration(file);
        file.Write();
    }

    // An "Auto" file has no addresses; it still loads whole.
    auto* fresh = cells.Get<TargetTbr_t>("DebugCellTbr_1");
    ASSERT_NE(fresh, nullptr);
    QX_KEL::uConfig file(QX_KEL::uConfig::kXml);
    file.SetPath(path.c_str());
    file.Read();
    // A second router with untouched defaults does the loading. \"About\" and \"Stop-on-full\"
    // both differ from the defaults \"None\" and \"Circular\", so they can only have come from the
    // file.
    fresh->SetTraceConfiguration(file);
    Held<IProperty> loaded = NewRoot();
    fresh->AddTraceProperties(loaded.get());
    EXPECT_STREQ(GetStringProperty(loaded.get(), "Trigger type"), "About");
    EXPECT_STREQ(GetStringProperty(loaded.get(), "Buffer Type"), "Stop-on-full");

    // A file without ETBTYPE is rewritten with the defaults.
    QX_KEL::uConfig partial(QX_KEL::uConfig::kXml);
    partial.SetVariable("TRIGGER", "After", "CHANNEL-SETUP");
    // The configuration is both input and output here. Since ETBTYPE is absent, the given
    // \"After\" is dropped as well and \"None\" is written back in its place. The file's text for
    // the buffer type is \"Circular buffer\", while the property says \"Circular\".
    fresh->SetTraceConfiguration(partial);
    EXPECT_EQ(partial.GetVariable("ETBTYPE").value, "Auto");
    EXPECT_EQ(partial.GetVariable("CIRCULARBUFFER").value, "Circular buffer");
    EXPECT_EQ(partial.GetVariable("TRIGGER").value, "None");
}

TEST_F(TargetTbr, ARouterKnownByNameIsDrivenByName)
{
    // The processor has to be simulated, reset and registered as a global component before the
    // driver connects, and the model attached under the same name, so that accesses by name reach
    // the same registers.
    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kRouterProcessor, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kRouterProcessor));
    cells.Device().RegisterGlobalComponent(kRouterProcessor, kTbrProcessorId, 0, 0x9C005000, 0);
    ASSERT_TRUE(router->AttachByName(kRouterProcessor));

    const std::size_t mark = cells.Mark();
    Connect();
    // The cell's log stays empty because the accesses appear in the named processor's log instead.
    // The claim tags below confirm that they reached the model.
    EXPECT_THAT(cells.AccessLog(mark), IsEmpty());
    const std::vector<std::string> named = EmuTgtLinkTesting::AccessLogLines(kRouterProcessor);
    ASSERT_FALSE(named.empty());
    EXPECT_NE(named.front().find("name=LOCKACC"), std::string::npos) << named.front();
    EXPECT_EQ(router->ClaimTags(), 0xFu);

    // The router beside it goes through the access port.
    auto* other = cells.Get<TargetTbr_t>("DebugCellTbr_1");
    auto otherModel = cells.Attach<TbrModel>("DebugCellTbr_1", kTbrPartNumber, 3u);
    const std::size_t otherMark = cells.Mark();
    ASSERT_TRUE(other->ConnectTrace(error)) << error;
    const std::vector<std::string> log = cells.AccessLog(otherMark);
    ASSERT_FALSE(log.empty());
    // The second router has no registered name, so its first access is a write by address:
    // 0x9C015000 + 0xFB0 = 0x9C015FB0, the counterpart of the LOCKACC access above.
    EXPECT_EQ(log.front(), mem_write_line(1, 0x9C015000 + 0xFB0, 0xC5ACCE55));
    other->DisconnectTrace();
    target->DisconnectTrace();
}

TEST_F(TargetTbr, FacesOfTheRouter)
{
    // The driver is one object behind several base classes. The casts give the address of the
    // matching base part, which may differ from the address of the whole object.
    ASSERT_EQ(target->GetTraceModule(), static_cast<TraceModule_t*>(target));
    EXPECT_EQ(target->GetTraceModule()->GetName(), kRouter);
    EXPECT_EQ(target->GetTraceModule()->GetTypeName(), "TBR");
    EXPECT_EQ(target->GetTraceModule()->GetVersion(), "1.0");
    EXPECT_EQ(target->GetTraceConfig(), static_cast<TraceConfig_t*>(target));
    EXPECT_EQ(target->XtrigComponentId(), cells.Device().GetComponentId(kRouter));
    EXPECT_EQ(target->GetTraceSource(), nullptr);
}

TEST_F(TargetTbr, CpuInfoWithAndWithoutAnAdapter)
{
    CpuInfo_t info;
    // No processor of that name is registered yet, so the driver answers with fixed values and its
    // own name. No connection is needed for either call.
    target->_GetCpuInfo(info);
    EXPECT_EQ(info.cpuId, kTbrProcessorId);
    EXPECT_EQ(info.family, 6u);
    EXPECT_EQ(info.subfamily, 1u);
    EXPECT_EQ(info.kind, 0u);
    EXPECT_STREQ(info.name, kRouter);

    ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kRouterProcessor, false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset(kRouterProcessor));
    // The id word packs its fields: family 7 from bit 22, subfamily 9 from bit 10 and revision 5
    // from bit 3, together 0x1C02428.
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kRouterProcessor, (7u << 22) | (9u << 10) | (5u << 3), 0,
                                                    "Tbr0"));
    cells.Device().RegisterGlobalComponent(kRouterProcessor, kTbrProcessorId, 0, 0x9C005000, 0);
    // The same driver object now gives the processor's values, so the first answer was not kept.
    target->_GetCpuInfo(info);
    EXPECT_EQ(info.family, 7u);
    EXPECT_EQ(info.subfamily, 9u);
    EXPECT_EQ(info.revision, 5u);
    EXPECT_EQ(info.extra, 0u);
    EXPECT_EQ(info.kind, 5u);
    EXPECT_STREQ(info.name, "Tbr0");
}

TEST_F(TargetTbr, DestroyingAConnectedRouterGivesItsClaimBack)
{
    // The test owns this driver instead of taking it from the cell, so that it can destroy it
    // while the model is still there to show the claim tags.
    auto own = std::make_unique<TargetTbr_t>(&cells.Device(), "DebugCellTbr_1");
    auto model = cells.Attach<TbrModel>("DebugCellTbr_1", kTbrPartNumber, 3u);
    ASSERT_TRUE(own->ConnectTrace(error)) << error;
    EXPECT_EQ(model->ClaimTags(), 0xFu);
    own.reset();
    EXPECT_EQ(model->ClaimTags(), 0u);
}

// A router that notes which thread made each access.
class ThreadNotingTbrModel : public TbrModel {
public:
    using TbrModel::TbrModel;

    struct Access {
        std::thread::id thread;
        uint32_t offset;
    };

    std::vector<Access> Accesses()
    {
        // Returns a copy made under the lock, so the caller can walk through it without holding
        // the mutex.
        const std::lock_guard<std::mutex> lock(mutex_);
        return accesses_;
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        // The access is noted before the base class handles it, so the list also holds accesses
        // the model goes on to change or fail.
        Note(offset);
        TbrModel::OnRead(offset, value);
    }
    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        Note(offset);
        TbrModel::OnWrite(offset, value);
    }

private:
    void Note(uint32_t offset)
    {
        // Both threads come through here. The lock covers just the one append, so it keeps the
        // list intact without holding a poll's accesses together; that grouping has to come from
        // the driver.
        const std::lock_guard<std::mutex> lock(mutex_);
        accesses_.push_back({std::this_thread::get_id(), offset});
    }

    std::mutex mutex_;
    std::vector<Access> accesses_;
};

TEST(TargetTbrThreads, StatusPollsNeverInterleaveWithCaptureOperations)
{
    Testing::CellFixture cells;
    ASSERT_TRUE(cells.Ready());
    auto router = cells.Attach<ThreadNotingTbrModel>(kRouter, kTbrPartNumber, 3u);
    auto* target = cells.Get<TargetTbr_t>(kRouter);
    ASSERT_NE(target, nullptr);
    std::string error;
    ASSERT_TRUE(target->ConnectTrace(error)) << error;

    std::atomic<bool> stop{false};
    std::atomic<int> failedPolls{0};
    std::thread poller([&] {
        // Polling ends at the stop flag or after 2000 rounds, whichever comes first. The pause
        // gives the capture operations room between polls.
        for (int poll = 0; poll < 2000 && !stop; ++poll) {
            TbrCaptureState_t state;
            std::string pollError;
            // A wrapped buffer is a full one, so a state that says wrapped with any count other
            // than 4096 was put together from different moments.
            if (!target->GetCaptureState(&state, pollError) ||
                (state.wrapped && state.words_available != kBufferWords)) {
                ++failedPolls;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(target->StartCapture(round % 2 == 0, error)) << error;
        // The sizes grow across the buffer's limit: round 10 captures 4000 words and does not
        // wrap, round 11 captures 4300 and does. Both forms of the status read can therefore
        // occur.
        router->Capture(CountingWords(1000 + 300 * round));
        ASSERT_TRUE(target->StopCapture(error)) << error;
        std::vector<uint64_t> samples(2048);
        uint64_t read = 0;
        ASSERT_TRUE(target->ReadData(0, samples.size(), samples.data(), &read, error)) << error;
    }
    // The poller is joined before the disconnect, so no poll meets a closed driver, and its
    // counter and the access list are final when they are checked.
    stop = true;
    poller.join();
    target->DisconnectTrace();
    EXPECT_EQ(failedPolls, 0);

    // Every run of the poller's accesses is whole status reads: CTRL, STAT,
    // OPSTAT, then both pointers unless the buffer wrapped.
    const std::vector<ThreadNotingTbrModel::Access> accesses = router->Accesses();
    const std::thread::id main = std::this_thread::get_id();
    std::size_t index = 0;
    int runs = 0;
    while (index < accesses.size()) {
        // Accesses of this thread belong to the capture operations and are skipped. What lies
        // between them is a run of the poller, which may hold several polls in a row.
        if (accesses[index].thread == main) {
            ++index;
            continue;
        }
        ++runs;
        while (index < accesses.size() && accesses[index].thread != main) {
            ASSERT_EQ(accesses[index].offset, TbrModel::kCtrl) << "a poll starts at " << index;
            // Checked before the two look-aheads below, so a list that ends in the middle of a
            // poll fails the test instead of being read past its end.
            ASSERT_LT(index + 2, accesses.size());
            EXPECT_EQ(accesses[index + 1].offset, TbrModel::kStat);
            EXPECT_EQ(accesses[index + 2].offset, TbrModel::kOpStat);
            index += 3;
            // The pointer reads are optional, so the next entry decides: a write pointer read by
            // the poller continues this poll, anything else starts a new one or ends the run. The
            // thread is compared too, since the main thread may read the same register next.
            if (index < accesses.size() && accesses[index].offset == TbrModel::kRamWPtr &&
                accesses[index].thread != main) {
                ASSERT_LT(index + 1, accesses.size());
                EXPECT_EQ(accesses[index + 1].offset, TbrModel::kRamRPtr);
                EXPECT_NE(accesses[index + 1].thread, main);
                index += 2;
            }
        }
    }
    // Without a single run the loop would have checked nothing and the test would pass for no
    // reason.
    EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace Corvane3
}  // namespace EvxTrace
