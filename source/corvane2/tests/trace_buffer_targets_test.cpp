// What the second generation's trace buffer targets share, run on both side
// by side: the read cache, the start of a capturing unit, and the buffer
// settings in the settings file and the trace properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "attachable_property.h"
#include "evx_property_kit_testing/kit_test.h"
#include "ip_testing/access_log.h"
#include "property_tree_helpers.h"
#include "trace_buffer_test_support.h"
#include "uConfig.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using IpTesting::CountingWords;
using ReferenceCounting::Held;
using TargetOperations::IProperty;
using Testing::CellFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A plain root property the test owns.
Held<IProperty> NewRoot()
{
    // The factory returns the property through another of its interfaces, hence the cast. Held
    // then takes over the reference and releases it when it goes out of scope.
    TargetOperations::IAttachableProperty* root = MakePlainProperty("Trace");
    return Held<IProperty>(dynamic_cast<IProperty*>(root));
}

// Changes the property alone: the target takes the new text over at the next
// RefreshTraceProperties. A failed assertion returns from this helper, not from the test that
// called it.
void SetOption(IProperty* root, const char* name, const char* value)
{
    const Held<TargetOperations::IStringProperty> text{CastIString(FindProperty(root, name))};
    ASSERT_TRUE(text) << name;
    ASSERT_TRUE(text->SetValue(value)) << name;
}

std::vector<std::string> OptionNames(IProperty& root)
{
    std::vector<std::string> names;
    for (const auto& child : SubPropertiesOf(root)) {
        names.push_back(child->GetName());
    }
    return names;
}

// Runs one set of tests on both kinds; Kind brings the model, the target type and the calls that
// differ. The model is declared before the target because attaching it may also simulate the core
// and register its name, and gives null if that fails.
template <typename Kind>
class TraceBufferTarget : public ::testing::Test {
protected:
    using Target = typename Kind::Target;

    void SetUp() override
    {
        ASSERT_TRUE(cells.Ready());
        ASSERT_NE(model, nullptr);
        ASSERT_NE(target, nullptr) << cells.Error();
    }

    void Connect() { ASSERT_TRUE(target->ConnectTrace(error)) << error; }
    // The count must not pass 8, the length of samples, as no bound is checked here.
    bool Read(uint64_t first, uint64_t count) { return Kind::Read(*target, first, count, samples.data(), read, error); }
    std::size_t Mark() const { return EmuTgtLinkTesting::AccessLogLines(Kind::kProcessor).size(); }
    std::vector<std::string> AccessLog(std::size_t mark) const
    {
        return IpTesting::AccessLogSince(Kind::kProcessor, mark);
    }

    CellFixture cells;
    std::unique_ptr<typename Kind::Model> model = Kind::Attach(cells);
    Target* target = cells.Get<Target>(Kind::kComponent);
    std::string error;
    // The filler shows which entries a read left untouched.
    std::vector<uint64_t> samples = std::vector<uint64_t>(8, 0xEEEE);
    uint64_t read = 0;
};

using Kinds = ::testing::Types<Testing::RouterKind, Testing::XetbKind>;

// Names the typed suites by kind, so a failure is listed under Router or Xetb instead of an index.
struct KindNames {
    template <typename Kind>
    static std::string GetName(int)
    {
        return Kind::kName;
    }
};

TYPED_TEST_SUITE(TraceBufferTarget, Kinds, KindNames);

// Reading is refused while the unit captures, and the first read after a stop fills the cache. A
// sample is two words, the earlier in the low half. Five words, 0x100 to 0x104, make three
// samples, and the fourth entry keeps its filler.
TYPED_TEST(TraceBufferTarget, TheCacheHandsOutWordPairsAndPadsAnOddCount)
{
    this->Connect();
    ASSERT_TRUE(this->target->StartCapture(false, this->error)) << this->error;
    TypeParam::Capture(*this->model, CountingWords(5, 0x100));
    EXPECT_FALSE(this->Read(0, 8));
    EXPECT_EQ(this->error, "Cannot read data while ETB is enabled");
    ASSERT_TRUE(this->target->StopCapture(this->error)) << this->error;

    ASSERT_TRUE(this->Read(0, 8)) << this->error;
    EXPECT_EQ(this->read, 3u);
    EXPECT_THAT(std::vector<uint64_t>(this->samples.begin(), this->samples.begin() + 4),
                ElementsAre(0x0000010100000100u, 0x0000010300000102u, 0x0000000000000104u, 0xEEEEu))
        << "the first word low, the last with a zero high half";

    // Marked after the read that filled the cache. From here a read from the middle and one
    // starting at 3, just past the last index of 2, must both be answered without touching the
    // unit.
    const std::size_t mark = this->Mark();
    ASSERT_TRUE(this->Read(1, 1)) << this->error;
    EXPECT_EQ(this->read, 1u);
    EXPECT_EQ(this->samples[0], 0x0000010300000102u);
    EXPECT_FALSE(this->Read(3, 1));
    EXPECT_EQ(this->error, "Attempt to read past the end of data");
    EXPECT_EQ(this->read, 0u);
    EXPECT_THAT(this->AccessLog(mark), IsEmpty()) << "the cache answers until the next stop";

    EXPECT_FALSE(TypeParam::Read(*this->target, 0, 8, nullptr, this->read, this->error));
    EXPECT_EQ(this->error, "Invalid null buffer pointer passed in.");
}

TYPED_TEST(TraceBufferTarget, AnEmptyBufferHasNoSamples)
{
    this->Connect();
    // Connected but not started: no words make no samples, so even index 0 lies past the end, and
    // the call fails instead of succeeding with a count of 0.
    EXPECT_FALSE(this->Read(0, 8));
    EXPECT_EQ(this->error, "Attempt to read past the end of data");
}

// StopCapture is not called here, so dropping the old cache cannot depend on it. In the second
// round sample 0 must be 0x201 above 0x200; a cache kept from the first would give 0x101 above
// 0x100.
TYPED_TEST(TraceBufferTarget, ACaptureTheUnitEndsItselfIsReadAfresh)
{
    this->Connect();
    for (const uint32_t first : {0x100u, 0x200u}) {
        ASSERT_TRUE(this->target->StartCapture(true, this->error)) << this->error;
        TypeParam::Capture(*this->model, CountingWords(4, first));
        TypeParam::EndCapture(*this->model);
        ASSERT_TRUE(this->Read(0, 8)) << this->error;
        ASSERT_EQ(this->read, 2u);
        EXPECT_EQ(this->samples[0], (uint64_t{first + 1} << 32) | first);
    }
}

// Starting a running unit succeeds without a write. Even the requested restart is passed over,
// since resetting the write pointer would disturb the words being captured.
TYPED_TEST(TraceBufferTarget, ACapturingUnitIsLeftAlone)
{
    this->Connect();
    ASSERT_TRUE(this->target->StartCapture(false, this->error)) << this->error;
    const std::size_t mark = this->Mark();
    ASSERT_TRUE(this->target->StartCapture(true, this->error)) << this->error;
    EXPECT_THAT(IpTesting::MemoryWrites(this->AccessLog(mark)), IsEmpty());
}

// Rows are chosen when they are added, from the settings the target holds. Refreshing carries
// edited texts from the tree into the target, so a change of connection type needs a refresh and
// then a new root to show its effect. The buffer is not connected, as the settings work without
// it.
TYPED_TEST(TraceBufferTarget, PropertiesShowTheStoredSettingsAndTheRemoteRowsOnlyForRemoteMemory)
{
    Held<IProperty> root = NewRoot();
    this->target->AddTraceProperties(root.get());
    EXPECT_THAT(OptionNames(*root), ElementsAre("Connection Type", "Buffer Type", "Trigger type"));
    EXPECT_STREQ(GetStringProperty(root.get(), "Connection Type"), "Auto");
    EXPECT_STREQ(GetStringProperty(root.get(), "Buffer Type"), "Circular");
    EXPECT_STREQ(GetStringProperty(root.get(), "Trigger type"), "None");

    SetOption(root.get(), "Connection Type", "Remote-Memory");
    this->target->RefreshTraceProperties(root.get());
    Held<IProperty> remote = NewRoot();
    this->target->AddTraceProperties(remote.get());
    EXPECT_THAT(OptionNames(*remote), ElementsAre("Connection Type", "Buffer Type", "Trigger type",
                                                  "Buffer Address / IP Address", "Buffer Size / Core Id"));
    SetOption(remote.get(), "Buffer Address / IP Address", "0x80000000");
    SetOption(remote.get(), "Buffer Size / Core Id", "auto");
    this->target->RefreshTraceProperties(remote.get());
    // Both texts reach the file as they were entered; "auto" is kept as text and not turned into a
    // size.
    QX_KEL::uConfig saved(QX_KEL::uConfig::kXml);
    this->target->GetTraceConfiguration(saved);
    EXPECT_EQ(saved.GetVariable("MEMTB_ADDRESS", "CHANNEL-SETUP").value, "0x80000000");
    EXPECT_EQ(saved.GetVariable("MEMTB_SIZE", "CHANNEL-SETUP").value, "auto");

    // Back to "Auto": the rows go and the file has no addresses.
    SetOption(remote.get(), "Connection Type", "Auto");
    this->target->RefreshTraceProperties(remote.get());
    Held<IProperty> automatic = NewRoot();
    this->target->AddTraceProperties(automatic.get());
    EXPECT_EQ(OptionNames(*automatic).size(), 3u);
    QX_KEL::uConfig autoFile(QX_KEL::uConfig::kXml);
    this->target->GetTraceConfiguration(autoFile);
    EXPECT_EQ(autoFile.GetVariable("ETBTYPE").value, "Auto");
    EXPECT_THROW(autoFile.GetVariable("MEMTB_ADDRESS"), QX_KEL::uConfig::name_error);
    EXPECT_THROW(autoFile.GetVariable("MEMTB_SIZE"), QX_KEL::uConfig::name_error);
}

// None has to be stored like the other choices. If it were skipped as no choice at all, the
// earlier Before would stay in the saved file and in newly added rows.
TYPED_TEST(TraceBufferTarget, ChoosingNoneAfterBeforeLeavesNoTrigger)
{
    Held<IProperty> root = NewRoot();
    this->target->AddTraceProperties(root.get());
    SetOption(root.get(), "Trigger type", "Before");
    this->target->RefreshTraceProperties(root.get());
    QX_KEL::uConfig before(QX_KEL::uConfig::kXml);
    this->target->GetTraceConfiguration(before);
    EXPECT_EQ(before.GetVariable("TRIGGER").value, "Before");

    SetOption(root.get(), "Trigger type", "None");
    this->target->RefreshTraceProperties(root.get());
    QX_KEL::uConfig none(QX_KEL::uConfig::kXml);
    this->target->GetTraceConfiguration(none);
    EXPECT_EQ(none.GetVariable("TRIGGER", "CHANNEL-SETUP").value, "None");
    Held<IProperty> shown = NewRoot();
    this->target->AddTraceProperties(shown.get());
    EXPECT_STREQ(GetStringProperty(shown.get(), "Trigger type"), "None");
}

TYPED_TEST(TraceBufferTarget, RefreshingReleasesEveryPropertyItTakes)
{
    Held<IProperty> root = NewRoot();
    // The options one level down, below a group of the host's.
    TargetOperations::IAttachableProperty* group = MakePlainProperty("Receiver");
    dynamic_cast<TargetOperations::IAttachableProperty*>(root.get())->AttachSubProperty(group);
    // The tree holds its own reference once the group is attached, so the one from the factory is
    // given back here; otherwise the group would outlive the root.
    group->Release();
    this->target->AddTraceProperties(FindProperty(root.get(), "Receiver"));
    SetOption(root.get(), "Buffer Type", "Stop-on-full");
    // References are counted per property, and live objects in total. The first finds a reference
    // kept or released once too often, the second an object left behind. The pointers in options
    // are borrowed and not released.
    std::vector<unsigned> before;
    std::vector<IProperty*> options;
    for (const char* name : {"Receiver", "Connection Type", "Buffer Type", "Trigger type"}) {
        options.push_back(FindProperty(root.get(), name));
        before.push_back(EvxPropertyKitTesting::References(options.back()));
    }
    const unsigned live = EvxPropertyKitTest_LiveObjects();
    this->target->RefreshTraceProperties(root.get());
    EXPECT_EQ(EvxPropertyKitTest_LiveObjects(), live);
    for (std::size_t index = 0; index < options.size(); ++index) {
        EXPECT_EQ(EvxPropertyKitTesting::References(options[index]), before[index]) << index;
    }
    QX_KEL::uConfig file(QX_KEL::uConfig::kXml);
    this->target->GetTraceConfiguration(file);
    EXPECT_EQ(file.GetVariable("CIRCULARBUFFER").value, "Stop on buffer full") << "found one level down";
}

TYPED_TEST(TraceBufferTarget, AFileWithoutTheBufferTypeGivesTheDefaultsAndIsRewritten)
{
    Held<IProperty> root = NewRoot();
    this->target->AddTraceProperties(root.get());
    // Other values than the defaults are held first, so the defaults seen afterwards cannot be
    // what was there already.
    SetOption(root.get(), "Trigger type", "After");
    SetOption(root.get(), "Buffer Type", "Stop-on-full");
    this->target->RefreshTraceProperties(root.get());

    QX_KEL::uConfig partial(QX_KEL::uConfig::kXml);
    partial.SetVariable("TRIGGER", "About", "CHANNEL-SETUP");
    // Without the buffer type, the file's own About is not used either. The target writes its
    // defaults into the file passed in, so the caller's object changes.
    this->target->SetTraceConfiguration(partial);
    EXPECT_EQ(partial.GetVariable("ETBTYPE", "CHANNEL-SETUP").value, "Auto");
    EXPECT_EQ(partial.GetVariable("CIRCULARBUFFER", "CHANNEL-SETUP").value, "Circular buffer");
    EXPECT_EQ(partial.GetVariable("TRIGGER", "CHANNEL-SETUP").value, "None");
}

// A missing address or size is milder than a missing buffer type: what the file has is loaded, and
// the absent size keeps the text held, 4096. Falling back to the defaults would lose the file's
// After and its stop on a full buffer.
TYPED_TEST(TraceBufferTarget, AFileWithoutTheAddressesLoadsWholeAndKeepsTheTextsHeld)
{
    Held<IProperty> root = NewRoot();
    this->target->AddTraceProperties(root.get());
    SetOption(root.get(), "Connection Type", "Remote-Memory");
    this->target->RefreshTraceProperties(root.get());
    Held<IProperty> remote = NewRoot();
    this->target->AddTraceProperties(remote.get());
    SetOption(remote.get(), "Buffer Size / Core Id", "4096");
    this->target->RefreshTraceProperties(remote.get());

    QX_KEL::uConfig file(QX_KEL::uConfig::kXml);
    file.SetVariable("ETBTYPE", "Remote-Memory", "CHANNEL-SETUP");
    file.SetVariable("CIRCULARBUFFER", "Stop on buffer full", "CHANNEL-SETUP");
    file.SetVariable("TRIGGER", "After", "CHANNEL-SETUP");
    file.SetVariable("MEMTB_ADDRESS", "10.0.0.2", "CHANNEL-SETUP");
    this->target->SetTraceConfiguration(file);

    QX_KEL::uConfig saved(QX_KEL::uConfig::kXml);
    this->target->GetTraceConfiguration(saved);
    EXPECT_EQ(saved.GetVariable("CIRCULARBUFFER").value, "Stop on buffer full");
    EXPECT_EQ(saved.GetVariable("TRIGGER").value, "After");
    EXPECT_EQ(saved.GetVariable("MEMTB_ADDRESS").value, "10.0.0.2") << "read from the file";
    EXPECT_EQ(saved.GetVariable("MEMTB_SIZE").value, "4096") << "the text held before";
    EXPECT_THROW(file.GetVariable("MEMTB_SIZE"), QX_KEL::uConfig::name_error) << "the file is not rewritten";
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
