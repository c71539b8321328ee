// The microcontroller's Cortex-M target on the simulated core of the generic
// part: its trace connection and ITM programming, one job of each kind
// through the job entry, its CPU description and its attributes. Expected
// words are the Armv7-M registers': DEMCR (0xE000EDFC) TRCENA bit 24; ITM
// lock access and status at 0xE0000FB0 and 0xFB4; ITM_TCR (0xE0000E80)
// TraceBusID bits 22:16, GTSFREQ 11:10, TSPrescale 9:8, DWTENA 3, TSENA 1,
// ITMENA 0; ITM_TER0-7 at 0xE0000E00; ITM_TPR at 0xE0000E40; FP_CTRL
// (0xE0002000) and FP_COMP0 (0xE0002008); DWT_CTRL (0xE0001000) and the
// comparators from 0xE0001020, 16 bytes apart (COMP, MASK, FUNCTION).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm_debug_calls.h"
#include "arm_debug_testing/recording_logger.h"
#include "arm_debug_testing/unit_models.h"
#include "brisk_test_device.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evxt_framework_testing/job_trees.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "soc_testing/property_db_trees.h"
#include "target_armv7m.h"

namespace EvxTrace {
namespace Brisk {
namespace {

using EvxFrameworkTesting::AddInteger;
using EvxFrameworkTesting::AddLocation;
using EvxFrameworkTesting::AddText;
using EvxFrameworkTesting::Choose;
using EvxFrameworkTesting::DatabaseJob;
using EvxFrameworkTesting::ErrorRecorder;
using EvxFrameworkTesting::NewJob;
using EvxFrameworkTesting::Tick;
using ReferenceCounting::Held;
using SocCommon::ArmDebugCalls_t;
using SocCommon::ArmDebugCallsOverride_t;
using TargetOperations::IProperty;
using Testing::CellFixture;

constexpr uint8_t kPage = 0;
constexpr uint64_t kDemcr = 0xE000EDFC;
constexpr uint32_t kTrcena = 1u << 24;
constexpr uint64_t kItmLockAccess = 0xE0000FB0;
constexpr uint64_t kItmLockStatus = 0xE0000FB4;
constexpr uint64_t kItmTraceControl = 0xE0000E80;
constexpr uint64_t kItmTraceEnable0 = 0xE0000E00;
constexpr uint64_t kItmTracePrivilege = 0xE0000E40;
constexpr uint32_t kItmEnable = 1u << 0;
constexpr uint64_t kFpbControl = 0xE0002000;
constexpr uint64_t kFpbComparator0 = 0xE0002008;
constexpr uint64_t kDwtControl = 0xE0001000;
// Comparator 3 is the last of the four: 0xE0001020 + 48 = 0xE0001050. Its FUNCTION word lies 8
// bytes further, at 0xE0001058.
constexpr uint64_t kDwtComparator3 = 0xE0001020 + 3 * 16;

// Names the base's job and CPU hooks in a public section so that the tests can call them directly,
// and inherits the constructors; it changes no behaviour.
class CortexM : public TargetArmV7m_t {
public:
    using TargetArmV7m_t::_GetWhatJobCausedHalt;
    using TargetArmV7m_t::_JobInit;
    using TargetArmV7m_t::_JobRemove;
    using TargetArmV7m_t::TargetArmV7m_t;
};

// What the recording entries saw; each forwards to the real driver.
struct Seen {
    // The driver table holds plain function pointers, which cannot carry an object, so the records
    // are static and shared by all tests of the program.
    static inline int traceEnables = 0;
    static inline std::vector<uint32_t> counterKinds;
    static inline std::vector<arm_debug_dwt_watchpoint_config_t> watchpoints;
    static inline std::vector<arm_debug_fpb_breakpoint_config_t> breakpoints;

    // Static records outlive a test. The fixture's constructor calls this so that the counts of
    // one test do not depend on those run before it.
    static void Reset()
    {
        traceEnables = 0;
        counterKinds.clear();
        watchpoints.clear();
        breakpoints.clear();
    }
    static int TraceEnable(int handle)
    {
        ++traceEnables;
        return ARM_DEBUG_V7M_trace_enable(handle);
    }
    static int AddCounter(int handle, const arm_debug_dwt_counter_config_t* config, arm_debug_resource_t* id)
    {
        // Only the kind is kept, and it is noted before the driver runs, so a request that the
        // driver refuses is seen as well.
        counterKinds.push_back(config->type);
        return ARM_DEBUG_V7M_dwt_add_counter(handle, config, id);
    }
    static int AddWatchpoint(int handle, const arm_debug_dwt_watchpoint_config_t* config, arm_debug_resource_t* id)
    {
        // The whole request is copied, because the caller's structure need not live past the call,
        // while the tests look at it afterwards.
        watchpoints.push_back(*config);
        return ARM_DEBUG_V7M_dwt_add_watchpoint(handle, config, id);
    }
    static int AddBreakpoint(int handle, const arm_debug_fpb_breakpoint_config_t* config, arm_debug_resource_t* id)
    {
        breakpoints.push_back(*config);
        return ARM_DEBUG_V7M_fpb_add_breakpoint(handle, config, id);
    }
};

// Replaces four entries of a default table; the others stay as default construction sets them.
// Trace enables, counters, watchpoints and breakpoints are thus seen only when the target goes
// through this table.
ArmDebugCalls_t SeeingCalls()
{
    ArmDebugCalls_t calls;
    calls.V7M_trace_enable = &Seen::TraceEnable;
    calls.V7M_dwt_add_counter = &Seen::AddCounter;
    calls.V7M_dwt_add_watchpoint = &Seen::AddWatchpoint;
    calls.V7M_fpb_add_breakpoint = &Seen::AddBreakpoint;
    return calls;
}

// Fixture for a core target on a simulated part. The driver works on simulated registers, so the
// tests poke words beforehand, act through the target, and then compare the words, the access log
// and the requests noted in Seen.
class BriskCore : public EvxPropertyKitTesting::KitTest {
protected:
    static constexpr const char* kCore = "Armv7m4_0";
    static constexpr const char* kCoreProcessor = "Brisk/Armv7m4_0";

    // The members, target_ and its database included, are already built when this body runs.
    // Nothing in their initialisation may therefore rely on the simulated core or the ITM lock
    // that are set up here.
    BriskCore() : override_(SeeingCalls())
    {
        Seen::Reset();
        // The core's own adapter reads its registers by name.
        EmuTgtLinkTesting::SimulateProcessor(kCoreProcessor, true, true);
        EmuTgtLinkTesting::Reset(kCoreProcessor);
        cells_.Device().RegisterGlobalComponent(kCoreProcessor, kArmv7mProcessorId, 0, 0, 0);
        // The ITM's lock starts locked.
        lock_ = std::make_unique<ArmDebugTesting::CoreSightLock>(CellFixture::kDapProcessor, kPage, kItmLockAccess,
                                                                 kItmLockStatus);
    }

    // Builds a job from the loaded database, so its choices can be made with Choose and Tick.
    // NewJob, by contrast, starts a bare tree to which a test adds named properties itself.
    Held<IProperty> Job(const char* kind) { return DatabaseJob(database_, kind); }
    // Answers the new job's number, counted from 0, or -1 for a refused job. Errors reported
    // through the callback collect in errors_.
    int32_t Add(IProperty* job) { return target_.AddJob(job, nullptr, false, 0, errors_.Callback()); }
    static uint32_t Word(uint64_t address) { return CellFixture::Word(kPage, address); }
    static void Poke(uint64_t address, uint32_t value)
    {
        // A failed assertion leaves only this helper, not the calling test, which goes on with the
        // old word in place.
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(CellFixture::kDapProcessor, kPage, address, value));
    }
    // The writes of one word from the mark on, as the access log has them.
    std::vector<std::string> WritesOf(std::size_t mark, uint64_t address) const
    {
        char prefix[64];
        // The space after the address ends the match, so 0xe0000e0 would not also find 0xe0000e00.
        // The hex digits are lower case without padding and must agree with the way the access log
        // prints them.
        std::snprintf(prefix, sizeof prefix, "address=0x%llx ", static_cast<unsigned long long>(address));
        std::vector<std::string> writes;
        for (const std::string& write : cells_.Writes(mark)) {
            if (write.find(prefix) != std::string::npos) {
                writes.push_back(write);
            }
        }
        return writes;
    }

    // Declaration order carries weight from here on: the cells and the driver override stand
    // before target_, so they exist when it is built and are still there when it is destroyed.
    CellFixture cells_;
    // Two FPB code comparators, four DWT comparators.
    ArmDebugTesting::ReadOnlyBits fpbControl_{CellFixture::kDapProcessor, kPage, kFpbControl, 0x7FF0, 0x20};
    // 0x40000000 puts 4 into DWT_CTRL's bits 31:28, the number of comparators, as 0x20 above puts
    // 2 into FP_CTRL's bits 7:4.
    ArmDebugTesting::ReadOnlyBits dwtControl_{CellFixture::kDapProcessor, kPage, kDwtControl, 0xFF000000,
                                              0x40000000};
    std::unique_ptr<ArmDebugTesting::CoreSightLock> lock_;
    ArmDebugCallsOverride_t override_;
    CortexM target_{&cells_.Device(), kCore};
    // Loaded through the target, so it has to be declared after it. A negative number means that
    // the database did not load.
    const int database_ = target_.LoadEvxDatabase();
    ErrorRecorder errors_;
};

TEST_F(BriskCore, WhatItTellsOfItself)
{
    ASSERT_GE(database_, 0) << EvxPropertyKitTest_LastDatabaseError();
    EXPECT_TRUE(target_.IsModifiableWhileRunning());
    EXPECT_FALSE(target_.IsModifiableRegardlessOfExecution());
    // The receiver, the decoder's number and name, the type name and the STM answer all come from
    // the platform's constant row, so a change there shows up here.
    EXPECT_EQ(target_.AvailableReceivers(), std::vector<std::string>{"SWO Trace"});
    int32_t decoderType = 0;
    std::string decoderName;
    EXPECT_TRUE(target_.GetDecoderInfo(decoderType, decoderName));
    EXPECT_EQ(decoderType, 2);
    EXPECT_EQ(decoderName, "ItmStreamReader");
    EXPECT_FALSE(target_.IsStmMaster());
    EXPECT_EQ(target_.GetTypeName(), "ArmV7m");
    EXPECT_EQ(target_.XtrigComponentId(), 1) << "the core's component id";
}

TEST_F(BriskCore, ConnectingEnablesTraceAndOpensTheItmLockOnce)
{
    // TRCENA is cleared first, so that finding it set afterwards proves that connecting set it.
    Poke(kDemcr, 0);
    const std::size_t mark = cells_.Mark();
    std::string error;
    ASSERT_TRUE(target_.ConnectTrace(error)) << error;
    EXPECT_EQ(Word(kDemcr) & kTrcena, kTrcena);
    EXPECT_EQ(Word(kItmLockStatus), ArmDebugTesting::CoreSightLock::kUnlocked);
    EXPECT_EQ(Seen::traceEnables, 0) << "the driver's opening enables trace";

    // Connected again, after the core lost its trace enable: enabled again,
    // the open lock left alone.
    Poke(kDemcr, 0);
    // The second connect finds the driver open. Its trace enable goes through the table's entry
    // and is counted, unlike the one made while opening.
    ASSERT_TRUE(target_.ConnectTrace(error)) << error;
    EXPECT_EQ(Seen::traceEnables, 1);
    EXPECT_EQ(Word(kDemcr) & kTrcena, kTrcena);
    // The mark was set before the first connect, so this single write covers both: the second
    // found the lock open and did not write the key again.
    EXPECT_EQ(WritesOf(mark, kItmLockAccess).size(), 1u) << ::testing::PrintToString(cells_.Writes(mark));

    EXPECT_TRUE(target_._JobInit(nullptr));
    EXPECT_EQ(Seen::traceEnables, 2) << "a job's start on the open driver";
}

TEST_F(BriskCore, TheTraceIdReachesItmTcrWithItmenaRestored)
{
    // ITMENA starts set, so the test can tell whether programming the id loses it.
    Poke(kItmTraceControl, kItmEnable);
    target_.SetAtid(48);
    // 48 in bits 22:16 is 0x300000, which with ITMENA gives 0x300001.
    EXPECT_EQ(Word(kItmTraceControl), 48u << 16 | kItmEnable);
    EXPECT_EQ(target_.GetAtid(), 48u);
    // Setting the id without a connection opens the driver by itself, and that opening enables
    // trace without the table's entry.
    EXPECT_EQ(Seen::traceEnables, 0) << "opened by the trace id";

    target_.SetAtid(49);
    EXPECT_EQ(Seen::traceEnables, 1) << "on the open driver";
    EXPECT_EQ(Word(kItmTraceControl), 49u << 16 | kItmEnable);

    // A refused id is reported and not kept.
    target_.SetAtid(112);
    // 112 is 0x70, the first of the reserved CoreSight trace ids; the highest usable one is 111.
    // The target goes on answering the last id that was accepted.
    EXPECT_EQ(target_.GetAtid(), 49u);
}

TEST_F(BriskCore, EnableDisableAndDisconnectProgramTheItm)
{
    std::string error;
    // No connect comes first: enabling trace has to open the driver itself.
    ASSERT_TRUE(target_.EnableTrace(error)) << error;
    // Each word enables 32 stimulus ports, so the eight words cover 256.
    for (uint32_t word = 0; word < 8; ++word) {
        EXPECT_EQ(Word(kItmTraceEnable0 + 4 * word), 0xFFFFFFFFu) << word;
    }
    // Zero leaves the stimulus ports open to unprivileged code as well.
    EXPECT_EQ(Word(kItmTracePrivilege), 0u);
    EXPECT_EQ(Word(kItmTraceControl) & kItmEnable, kItmEnable);

    ASSERT_TRUE(target_.DisableTrace(error)) << error;
    // Disabling clears ITMENA alone; the port enables are taken back only by the disconnect below.
    EXPECT_EQ(Word(kItmTraceControl) & kItmEnable, 0u);
    EXPECT_EQ(Word(kItmTraceEnable0), 0xFFFFFFFFu) << "the ports stay";

    target_.DisconnectTrace();
    for (uint32_t word = 0; word < 8; ++word) {
        EXPECT_EQ(Word(kItmTraceEnable0 + 4 * word), 0u) << word;
    }
}

TEST_F(BriskCore, OneJobOfEachKindProgramsItsUnitAndGoesOnRemoval)
{
    // The jobs are added in a fixed order, and the numbers 0 to 3 that the calls answer depend on
    // it, as does the removal loop further down.
    Held<IProperty> breakpoint = NewJob("Breakpoint");
    AddLocation(breakpoint.get(), "Location", 0x1234);
    AddText(breakpoint.get(), "PC Size", "16 Bit");
    ASSERT_EQ(Add(breakpoint.get()), 0) << ::testing::PrintToString(errors_.Messages());
    ASSERT_EQ(Seen::breakpoints.size(), 1u);
    EXPECT_EQ(Seen::breakpoints[0].address, 0x1234u);
    EXPECT_EQ(Seen::breakpoints[0].size, 16u);
    // FP_CTRL takes a write only with KEY, bit 1, set, so the driver must write both bits
    // together.
    EXPECT_EQ(Word(kFpbControl) & 3u, 3u) << "KEY and ENABLE";
    // Bit 1 of 0x1234 is 0, so the lower halfword is meant: 0x40000000 for that choice, the
    // address 0x1234 and the enable bit 0 add up to 0x40001235. An address ending in 2 would
    // select the upper halfword.
    EXPECT_EQ(Word(kFpbComparator0), 0x40001235u) << "lower halfword of 0x1234, enabled";

    // A data address compare that carries a data value and size.
    Held<IProperty> watchpoint = Job("Watchpoint");
    // The location is a typed view of the watchpoint's own property, so the value set through it
    // lands in the job tree.
    const Held<TargetOperations::ILocationProperty> location(
        CastILocation(EvxTrace::FindProperty(watchpoint.get(), "Location")));
    ASSERT_NE(location, nullptr);
    location->SetValue(0x20000100, 0);
    Choose(database_, watchpoint.get(), "Memory", "Write");
    Choose(database_, watchpoint.get(), "Action Type", "Emit ITM Packet: Data Value");
    Choose(database_, watchpoint.get(), "Local Timestamp Prescaler", "Divide by 4");
    AddInteger(watchpoint.get(), "Data Value", 0x55);
    AddText(watchpoint.get(), "Data Size", "16 bit");
    ASSERT_EQ(Add(watchpoint.get()), 1) << ::testing::PrintToString(errors_.Messages());
    // The request is checked as the driver received it, before the registers, so a failure shows
    // whether the target or the driver got a value wrong.
    ASSERT_EQ(Seen::watchpoints.size(), 1u);
    const arm_debug_dwt_watchpoint_config_t& request = Seen::watchpoints[0];
    EXPECT_EQ(request.type, 2);
    EXPECT_EQ(request.action, 4);
    EXPECT_EQ(request.access_type, 2);
    EXPECT_EQ(request.address, 0x20000100u);
    EXPECT_EQ(request.data_value, 0x55u);
    EXPECT_EQ(request.data_size, 16);
    // The highest comparator: the address, and FUNCTION 0b1101, a data
    // trace packet of the value on a write.
    EXPECT_EQ(Word(kDwtComparator3), 0x20000100u);
    EXPECT_EQ(Word(kDwtComparator3 + 8), 0xDu);
    // TSPrescale /4, DWTENA and TSENA.
    EXPECT_EQ(Word(kItmTraceControl) & 0xF0Au, 1u << 8 | 1u << 3 | 1u << 1);

    Held<IProperty> trace = Job("Trace DWT Event");
    Tick(EvxTrace::FindProperty(trace.get(), "Enable Exception Trace"));
    Tick(EvxTrace::FindProperty(trace.get(), "CPI Count Event"));
    // This property is picked by its id instead of its name.
    Tick(target_.PropertyFindById(trace.get(), 10205));
    ASSERT_EQ(Add(trace.get()), 2) << ::testing::PrintToString(errors_.Messages());
    // EXCTRCENA bit 16, CPIEVTENA bit 17.
    EXPECT_EQ(Word(kDwtControl) & (3u << 16), 3u << 16);

    Held<IProperty> sleep = Job("Count Event");
    Choose(database_, sleep.get(), "Event to Count", "Sleep");
    ASSERT_EQ(Add(sleep.get()), 3);
    // The list holds one entry although the trace job before it enabled the CPI event: that event
    // reached DWT_CTRL without the counter entry, and only the sleep job used it.
    EXPECT_EQ(Seen::counterKinds, std::vector<uint32_t>{4}) << "event 10113";
    // SLEEPEVTENA, bit 19.
    EXPECT_EQ(Word(kDwtControl) & (1u << 19), 1u << 19);
    EXPECT_TRUE(errors_.Reports().empty());

    // Removal has to undo each job on its own; the words below are those that the jobs were seen
    // to program above.
    for (int32_t job = 0; job < 4; ++job) {
        EXPECT_EQ(target_._JobRemove(job, errors_.Callback()), 0) << job;
    }
    EXPECT_TRUE(errors_.Reports().empty()) << ::testing::PrintToString(errors_.Messages());
    EXPECT_EQ(Word(kFpbComparator0), 0u);
    EXPECT_EQ(Word(kDwtComparator3 + 8), 0u);
    // Bits 19, 17 and 16 together are the sleep, CPI and exception enables set by jobs 3 and 2.
    EXPECT_EQ(Word(kDwtControl) & (1u << 19 | 3u << 16), 0u);

    // Removed twice: reported, and answered 0.
    EXPECT_EQ(target_._JobRemove(0, errors_.Callback()), 0);
    ASSERT_EQ(errors_.Reports().size(), 1u);
    EXPECT_EQ(errors_.Reports()[0].code, 21999);
    // Only the beginning of the message is compared, so text that follows it is free to change.
    EXPECT_EQ(errors_.Reports()[0].message.rfind("Unable to locate resources associated with specified job", 0), 0u)
        << errors_.Reports()[0].message;
}

TEST_F(BriskCore, SettingsOutsideTheirListsAndUnknownEventsMakeNoJob)
{
    // Built without the database, so the tree can carry an action that the target does not
    // support.
    Held<IProperty> halting = NewJob("Watchpoint");
    AddText(halting.get(), "Memory", "Write");
    AddText(halting.get(), "Action Type", "Halt");
    EXPECT_EQ(Add(halting.get()), -1);
    ASSERT_EQ(errors_.Reports().size(), 1u);
    EXPECT_EQ(errors_.Reports()[0].code, 21999);
    const std::string unsupported = "Internal Error : unsupported setting associated with ACTION_TYPE_NAME";
    EXPECT_EQ(errors_.Reports()[0].message.rfind(unsupported, 0), 0u) << errors_.Reports()[0].message;
    // The setting is refused while the request is being put together, so the driver is never
    // asked.
    EXPECT_TRUE(Seen::watchpoints.empty());

    SocTesting::PropertyDbTrees trees("EVXT_brisk_core_jobs_test.xml");
    // The tree is handed out as a plain pointer, so trees is declared first and stays in scope
    // until the last use.
    IProperty* unknown = trees.Tree("Unsupported DWT Event");
    // Only error messages logged inside the lambda are recorded. The second Add below falls
    // outside the record and is there for its answer.
    const auto records = ArmDebugTesting::RecordPlatformLog(PLATFORM_LOG_ERROR, [&] {
        Add(unknown);
        if (target_.IsDriverConnected()) {
            ARM_DEBUG_close(target_.ArmHandle());
        }
    });
    EXPECT_EQ(ArmDebugTesting::MessagesAt(records, PLATFORM_LOG_ERROR),
              std::vector<std::string>{
                  "Internal error encountered in TargetArmV7m_t::_JobProfileEvent : Unsupported event enum."});
    EXPECT_EQ(Add(unknown), -1);
    EXPECT_TRUE(Seen::counterKinds.empty()) << "no driver call";
    // The one report is still that of the halting watchpoint above. An unknown event reaches the
    // platform log but not the callback.
    EXPECT_EQ(errors_.Reports().size(), 1u) << "only logged";
}

TEST_F(BriskCore, TheCpuIsTheAdaptersProcessorOrTheArmFamilysRevision14)
{
    // The id is packed as family 4 from bit 22, subfamily 9 from bit 10 and revision 5 from bit 3;
    // the separate 3 comes back as extra.
    ASSERT_TRUE(EmuTgtLinkTesting::SetProcessorInfo(kCoreProcessor, (4u << 22) | (9u << 10) | (5u << 3), 3,
                                                    "M4 core"));
    CpuInfo_t info{};
    target_._GetCpuInfo(info);
    EXPECT_EQ(info.family, 4u);
    EXPECT_EQ(info.subfamily, 9u);
    EXPECT_EQ(info.revision, 5u);
    EXPECT_EQ(info.extra, 3u);
    // The number is family times 100 plus subfamily: 4 * 100 + 9. The revision takes no part in
    // it.
    EXPECT_EQ(info.cpuId, 409u);
    EXPECT_EQ(info.kind, 0u);
    EXPECT_STREQ(info.name, "M4 core");

    // Without an adapter the target cannot ask for the processor and describes the core from
    // constants. The same info record is reused, so values left from the first half would show up
    // below.
    CellFixture bare(false);
    CortexM unconnected(&bare.Device(), kCore);
    unconnected._GetCpuInfo(info);
    EXPECT_EQ(info.family, CPU_FAMILY_ARM);
    EXPECT_EQ(info.subfamily, 14u);
    EXPECT_EQ(info.revision, 0u);
    EXPECT_EQ(info.extra, CPU_FAMILY_ARM * 100 + 14);
    EXPECT_EQ(info.cpuId, CPU_FAMILY_ARM * 100 + 14);
    // Turning the number back into a processor id gives the one under which the fixture registers
    // the core, so the two forms agree.
    EXPECT_EQ(CpuNumberToProcessorId(info.cpuId), kArmv7mProcessorId);
    EXPECT_EQ(info.kind, 0u);
    EXPECT_STREQ(info.name, kCore);
}

TEST_F(BriskCore, Attributes)
{
    // The id chosen here is what the ATBID row expects back as text.
    target_.SetAtid(50);
    // Channel types are answered by number: 32 lies past the last channel, 31, and a letter or a
    // missing number is refused too. These refusals leave the error text empty, while the
    // timestamp name in the wrong case gets "Unknown attribute".
    const struct {
        const char* name;
        bool answered;
        int32_t type;
        const char* value;
        const char* error;
    } rows[] = {
        {"ATBID", true, 2, "50", ""},
        {"Protocol", true, 2, "2", ""},
        {"ITMChannelType_0", true, 1, "1", ""},
        {"ITMChannelType_5", true, 1, "0", ""},
        {"ITMChannelType_32", false, 0, "", ""},
        {"ITMChannelType_x", false, 0, "", ""},
        {"ITMChannelType_", false, 0, "", ""},
        {"WP0 Comp", false, 0, "", "Read comparator 0 failed"},
        {"ITM Timestamp Prescale", true, 2, "1", ""},
        {"itm timestamp prescale", false, 0, "", "Unknown attribute"},
    };
    for (const auto& row : rows) {
        // Fresh variables for each row let a refused attribute show that it left value and type
        // alone, as an empty text and 0.
        std::string value;
        int32_t type = 0;
        std::string error;
        EXPECT_EQ(target_.GetTraceAttribute(row.name, value, type, error), row.answered) << row.name;
        EXPECT_EQ(type, row.type) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
        EXPECT_EQ(error, row.error) << row.name;
    }
    std::string error;
    // Setting accepts a name that no attribute has, in contrast to the lookups around it.
    EXPECT_TRUE(target_.SetTraceAttribute("Anything", "1", error));
    std::string value;
    EXPECT_FALSE(target_.LookupCharacteristic(kCore, "DEV_CHAR", value, error));
    EXPECT_EQ(error, "Unknown Characteristic: DEV_CHAR");
}

}  // namespace
}  // namespace Brisk
}  // namespace EvxTrace
