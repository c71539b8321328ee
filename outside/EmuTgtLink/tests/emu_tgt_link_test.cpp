/*
 * Tests the EmuTgtLink library through its exports: the adapters it hands out, the order of their
 * virtual operations, the processors file, and the events it sends to consumers and listeners. The
 * control functions create, change and remove simulated processors, and the tests then look at the
 * same processors through adapters, counts and recorded events. That state belongs to the loaded
 * library and is shared by the tests of a process. So tests either use processor names of their
 * own and clear the consumers they added, or run in a fresh process where exact totals and the
 * first use of the library matter.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkEvents.h"
#include "EmuTgtLinkModels.h"
#include "EmuTgtLinkTesting.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"

namespace {

using Qx::Kel::Lumen::ArmTgtAccess;
using Qx::Kel::Lumen::TargetAdapter;
using QxTesting::ChildRequire;

// The library as a platform library binds it: by name, then its factory.
struct BoundLibrary {
    // Binding happens in the constructor, so an object that exists has both function pointers set.
    // The library is checked before its symbols are looked up, so that a failed load is reported
    // with the loader's own text.
    BoundLibrary() : library(Platform::OpenLibrary("EmuTgtLink.dll"))
    {
        ChildRequire(library != nullptr, Platform::LastLibraryErrorText());
        newTgtAccess = reinterpret_cast<NewTgtAccess_t>(Platform::FindSymbol(library, "NewTgtAccess"));
        simulate = reinterpret_cast<EmuTgtLinkTest_SimulateProcessor_t>(
            Platform::FindSymbol(library, "EmuTgtLinkTest_SimulateProcessor"));
        ChildRequire(newTgtAccess != nullptr && simulate != nullptr, "the exports are bound");
    }

    TargetAdapter* Adapter(const char* name) const
    {
        // The factory's result code is dropped. The null start value makes a refused name come
        // back as null even if the factory leaves the pointer alone.
        TargetAdapter* adapter = nullptr;
        newTgtAccess(name, &adapter);
        return adapter;
    }

    Platform::LibraryHandle library;
    NewTgtAccess_t newTgtAccess;
    EmuTgtLinkTest_SimulateProcessor_t simulate;
};

TEST(EmuTgtLink, AdaptersFollowTheSimulatedProcessors)
{
    const BoundLibrary emu;
    // The first flag chooses the Arm kind and the second is the state that GetState reports. The
    // two processors differ in both, so a mix-up of the flags would show below.
    ASSERT_TRUE(emu.simulate("Board/ArmCore_0", true, true));
    ASSERT_TRUE(emu.simulate("Board/Q5x_0", false, false));
    EXPECT_FALSE(emu.simulate("", true, true));
    EXPECT_FALSE(emu.simulate(nullptr, true, true));

    TargetAdapter* arm = emu.Adapter("Board/ArmCore_0");
    TargetAdapter* dsp = emu.Adapter("Board/Q5x_0");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(emu.Adapter("Board/ArmCore_0"), arm) << "one adapter per processor";
    EXPECT_EQ(emu.Adapter("Board/Unknown"), nullptr);
    EXPECT_EQ(emu.Adapter(nullptr), nullptr);
    // Both names must resolve to one address, not just to functions that behave alike.
    EXPECT_EQ(Platform::FindSymbol(emu.library, "NewTargetAdapter"), reinterpret_cast<void*>(emu.newTgtAccess))
        << "the session's name for the same factory";

    // The kind shows in the dynamic type: the cast succeeds for the Arm adapter and gives null for
    // the other one.
    EXPECT_NE(dynamic_cast<ArmTgtAccess*>(arm), nullptr);
    EXPECT_EQ(dynamic_cast<ArmTgtAccess*>(dsp), nullptr);
    EXPECT_NE(arm->GetInterface(0), nullptr);
    EXPECT_NE(arm->GetInterface(3), nullptr) << "the 64-bit face is there by default";
    EXPECT_EQ(dsp->GetInterface(0), nullptr);

    EXPECT_TRUE(arm->GetState());
    EXPECT_FALSE(dsp->GetState());
    // The kind flag stays false here, so the processor keeps its adapter and the pointer taken
    // earlier sees the new state.
    emu.simulate("Board/Q5x_0", false, true);
    EXPECT_TRUE(dsp->GetState()) << "a handed-out adapter follows the state flag";

    // A change of kind makes a new adapter over the same processor; the old
    // one stays usable.
    emu.simulate("Board/Q5x_0", true, false);
    TargetAdapter* armDsp = emu.Adapter("Board/Q5x_0");
    EXPECT_NE(armDsp, dsp);
    EXPECT_NE(dynamic_cast<ArmTgtAccess*>(armDsp), nullptr);
    EXPECT_EQ(dynamic_cast<ArmTgtAccess*>(dsp), nullptr);
    EXPECT_FALSE(dsp->GetState());
    // Written through the old adapter and read through the new one: the value can only arrive if
    // both work on the memory of the one processor.
    const uint32_t word = 0x5A5A;
    ASSERT_EQ(dsp->WriteMemory(&word, 0x40, 4, 0), 0);
    uint32_t read = 0;
    EXPECT_EQ(armDsp->ReadMemory(&read, 0x40, 4, 0), 0);
    EXPECT_EQ(read, word);
}

// A claim given back leaves the adapter the library's and valid; the frees
// are counted per processor, those of a replaced adapter included.
TEST(EmuTgtLink, FreedAdaptersStayValidAndAreCounted)
{
    // FreeTgtAccess is bound here and not in BoundLibrary, as the other tests do without it.
    const BoundLibrary emu;
    const auto freeTgtAccess = reinterpret_cast<FreeTgtAccess_t>(Platform::FindSymbol(emu.library, "FreeTgtAccess"));
    ASSERT_NE(freeTgtAccess, nullptr);
    ASSERT_TRUE(emu.simulate("Board/FreeCore_0", false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset("Board/FreeCore_0"));
    TargetAdapter* adapter = emu.Adapter("Board/FreeCore_0");
    ASSERT_NE(adapter, nullptr);

    // Freed twice after a single claim. Each call is counted, without being matched against the
    // claims, and the adapter has to survive both.
    freeTgtAccess(adapter);
    freeTgtAccess(adapter);
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount("Board/FreeCore_0"), 2);
    EXPECT_EQ(emu.Adapter("Board/FreeCore_0"), adapter) << "still the processor's adapter";
    EXPECT_TRUE(adapter->GetState());

    // The address of a local int stands for a pointer the library did not hand out. It must be
    // told apart by its address, because there is no adapter behind it to call.
    int foreign = 0;
    freeTgtAccess(nullptr);
    freeTgtAccess(reinterpret_cast<TargetAdapter*>(&foreign));
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount("Board/FreeCore_0"), 2) << "null and foreign pointers are ignored";
    // -1 means no such processor, which keeps it distinct from a count of 0.
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount("Board/NotSimulated"), -1);

    // The kind flag goes from false to true, so the processor gets another adapter. Freeing the
    // earlier one must still find the same processor and raise its count from 2 to 3.
    emu.simulate("Board/FreeCore_0", true, true);
    freeTgtAccess(adapter);
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount("Board/FreeCore_0"), 3) << "the adapter made before the change of kind";
}

// On a word-addressed processor the lengths count words; the access log
// shows them as passed.
TEST(EmuTgtLink, WordAddressedLengthsCountWords)
{
    const BoundLibrary emu;
    ASSERT_TRUE(emu.simulate("Board/WordCore_0", false, true));
    ASSERT_TRUE(EmuTgtLinkTesting::Reset("Board/WordCore_0"));
    TargetAdapter* adapter = emu.Adapter("Board/WordCore_0");
    ASSERT_NE(adapter, nullptr);
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature("Board/WordCore_0", kEmuTgtLinkFeatureWordAddressed, true));

    // Length 3 writes three 32-bit words at 0x100, 0x104 and 0x108. The addresses still advance by
    // 4, so the last word, 0x33, is looked for at 0x108.
    const uint32_t written[] = {0x11, 0x22, 0x33};
    ASSERT_EQ(adapter->WriteMemory(written, 0x100, 3, 0), 0);
    uint32_t word = 0;
    EXPECT_TRUE(EmuTgtLinkTesting::Peek("Board/WordCore_0", 0, 0x108, &word));
    EXPECT_EQ(word, 0x33u);
    uint32_t read[2] = {};
    ASSERT_EQ(adapter->ReadMemory(read, 0x104, 2, 0), 0);
    EXPECT_EQ(read[0], 0x22u);
    EXPECT_EQ(read[1], 0x33u);
    // The log must say length=2, as the caller passed it, and not the 8 bytes that two words take.
    const std::string log = EmuTgtLinkTesting::AccessLog("Board/WordCore_0");
    EXPECT_NE(log.find("ReadMemory page=0 address=0x104 length=2 data=0x22,0x33 result=0"), std::string::npos) << log;

    // With the feature off the same kind of call counts bytes: length 4 fills bytes[0] and leaves
    // bytes[1] at its initial 0. Taken as words it would have run past the two-element array.
    ASSERT_TRUE(EmuTgtLinkTesting::SetFeature("Board/WordCore_0", kEmuTgtLinkFeatureWordAddressed, false));
    uint32_t bytes[2] = {};
    ASSERT_EQ(adapter->ReadMemory(bytes, 0x104, 4, 0), 0);
    EXPECT_EQ(bytes[0], 0x22u);
    EXPECT_EQ(bytes[1], 0u) << "4 bytes are one word";
}

// The slot of a virtual operation in its class's table. Under the Itanium
// C++ ABI the pointer to a virtual member holds 1 + the slot's byte offset.
template <typename Member>
std::ptrdiff_t SlotOf(Member member)
{
    // Mirrors the two machine words of a pointer to member function: the function or slot part
    // first, then the adjustment of the object pointer, which is not needed here.
    struct {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(member) == sizeof(raw), "a pointer to member function");
    // Copying the bytes reads the representation without a cast, which the language does not offer
    // between a member pointer and an integer.
    std::memcpy(&raw, &member, sizeof(raw));
    // With 8-byte pointers the sixth virtual operation lies at byte offset 40 and is stored as 41,
    // so (41 - 1) / 8 gives slot 5.
    return (raw.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The host lays its adapters out by this order, so every operation keeps its
// slot.
TEST(EmuTgtLink, OperationsSitInTheHostsSlots)
{
    using Qx::Kel::Lumen::AdapterExt64;
    using Qx::Kel::Lumen::ArmTargetAdapter;
    using Qx::Kel::Lumen::ProcessorInfo;
    // The position in this array is the slot expected of the operation, so the entries must stay
    // in slot order. An operation inserted in the middle of the class would shift all later ones
    // and fail from that point on.
    const std::ptrdiff_t adapterSlots[] = {
        SlotOf(&TargetAdapter::HostOperation00), SlotOf(&TargetAdapter::GetProcessorInfo),
        SlotOf(&TargetAdapter::GetProcessorNumber), SlotOf(&TargetAdapter::HostOperation03),
        SlotOf(&TargetAdapter::WriteMemory), SlotOf(&TargetAdapter::ReadMemory),
        SlotOf(&TargetAdapter::WriteRegister), SlotOf(&TargetAdapter::ReadRegister),
        SlotOf(&TargetAdapter::GetRegisterId), SlotOf(&TargetAdapter::ModifyMemoryMap),
        SlotOf(&TargetAdapter::HostOperation10), SlotOf(&TargetAdapter::HostOperation11),
        SlotOf(&TargetAdapter::HostOperation12), SlotOf(&TargetAdapter::HostOperation13),
        SlotOf(&TargetAdapter::HostOperation14), SlotOf(&TargetAdapter::HostOperation15),
        SlotOf(&TargetAdapter::GetState), SlotOf(&TargetAdapter::Connect),
        SlotOf(&TargetAdapter::HostOperation18), SlotOf(&TargetAdapter::HostOperation19),
        SlotOf(&TargetAdapter::GetDebugPortAdapter), SlotOf(&TargetAdapter::HostOperation21),
        SlotOf(&TargetAdapter::GetInterface), SlotOf(&TargetAdapter::HostOperation23),
    };
    // The bound is the number of entries above; a new operation needs its entry and a higher bound
    // together.
    for (std::ptrdiff_t slot = 0; slot < 24; ++slot) {
        EXPECT_EQ(adapterSlots[slot], slot);
    }
    // These interfaces have tables of their own, so the slots start again at 0 for each of them.
    EXPECT_EQ(SlotOf(&ProcessorInfo::GetIdWord), 0);
    EXPECT_EQ(SlotOf(&ProcessorInfo::GetNumber), 1);
    EXPECT_EQ(SlotOf(&ProcessorInfo::GetName), 2);
    EXPECT_EQ(SlotOf(&AdapterExt64::WriteMemory64), 0);
    EXPECT_EQ(SlotOf(&AdapterExt64::ReadMemory64), 1);
    EXPECT_EQ(SlotOf(&AdapterExt64::WriteRegister64), 2);
    EXPECT_EQ(SlotOf(&AdapterExt64::ReadRegister64), 3);
    EXPECT_EQ(SlotOf(&AdapterExt64::GetRegisterId64), 4);
    EXPECT_EQ(SlotOf(&ArmTargetAdapter::CheckAddress), 0);
}

// Loads the library in a new process whose processors file has that content.
void WithProcessorsFile(const char* content, const std::function<void(const BoundLibrary&)>& scenario)
{
    // The file is read on first use, so the library must not have been used in this process
    // before. The variable is set before BoundLibrary loads it; the other way round the setting
    // could come too late.
    QxTesting::InFreshProcess([&] {
        const QxTesting::TemporaryFolder folder;
        const std::string path = folder / "processors.txt";
        // Null content leaves the file out altogether while the variable still names its path,
        // which is a different case from an empty file.
        if (content != nullptr) {
            QxTesting::WriteFile(path, content);
        }
        Platform::SetEnvironmentVariable(kEmuTgtLinkProcessorsVariable, path);
        // The temporary lives until the scenario returns, and so does the reference the scenario
        // gets.
        scenario(BoundLibrary());
    });
}

TEST(EmuTgtLink, ProcessorsFileIsReadOnFirstUse)
{
    // Two lines are good; their names contain a blank, so a name runs to the end of its line less
    // trailing blanks. The others are a comment, an empty line, a state that is no number, an
    // unknown kind and a line without a name. A good line follows the empty one, which shows that
    // reading goes on after it.
    WithProcessorsFile("# kind state name\n"
                       "arm 1 Board A/ArmCore_0  \n"
                       "\n"
                       "other 0 Board A/Q5x_0\n"
                       "arm maybe Board A/Broken\n"
                       "dsp 1 Board A/Unknown kind\n"
                       "other 1\n",
                       [](const BoundLibrary& emu) {
                           TargetAdapter* arm = emu.Adapter("Board A/ArmCore_0");
                           TargetAdapter* dsp = emu.Adapter("Board A/Q5x_0");
                           ChildRequire(arm != nullptr && dynamic_cast<ArmTgtAccess*>(arm) != nullptr &&
                                            arm->GetState(),
                                        "an Arm processor in state 1, named without the trailing blanks");
                           ChildRequire(dsp != nullptr && dynamic_cast<ArmTgtAccess*>(dsp) == nullptr &&
                                            !dsp->GetState(),
                                        "another processor in state 0");
                           ChildRequire(emu.Adapter("Board A/Broken") == nullptr &&
                                            emu.Adapter("Board A/Unknown kind") == nullptr,
                                        "malformed lines are skipped");
                       });
}

TEST(EmuTgtLink, MissingProcessorsFileSimulatesNothing)
{
    // With no file there is no processor, but the library must still load and accept processors
    // from the control function.
    WithProcessorsFile(nullptr, [](const BoundLibrary& emu) {
        ChildRequire(emu.Adapter("Board A/ArmCore_0") == nullptr, "no processor");
        ChildRequire(emu.simulate("Board A/ArmCore_0", true, true) && emu.Adapter("Board A/ArmCore_0") != nullptr,
                     "the control function still adds processors");
    });
}

}  // namespace

namespace {

// Records each event with the thread it came on.
class RecordingConsumer : public Qx::Kel::Trace::CTargetStateNotification {
public:
    // The text is copied into a string, so nothing depends on the pointer after the call. Both
    // callbacks push one event and one thread id, which keeps the two vectors in step. There is no
    // lock: the tests read them after the firing call has returned, by when delivery has to be
    // complete.
    void OnTargetStateChange(const char* cpu, uint32_t state) override
    {
        events.push_back(std::string(cpu) + " state " + std::to_string(state));
        threads.push_back(std::this_thread::get_id());
    }
    void OnProgramLoaded(const char* cpu, const char* file) override
    {
        events.push_back(std::string(cpu) + " loaded " + file);
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
};

TEST(TargetEvents, ReachEveryConsumerOnTheLibrarysThreadUntilCleared)
{
    const auto add = EmuTgtLinkTesting::BindExport<AddTargetEventConsumer_t>("AddTargetEventConsumer");
    const auto clear = EmuTgtLinkTesting::BindExport<ClearTargetEventConsumer_t>("ClearTargetEventConsumer");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(clear, nullptr);
    RecordingConsumer first;
    RecordingConsumer second;
    add(&first);
    add(&second);
    // A null consumer must not be entered: the firing calls below return 2, not 3.
    add(nullptr);

    // The result is the number of consumers told. Comparing the recorded events right after it
    // also requires that delivery is finished on return.
    EXPECT_EQ(EmuTgtLinkTesting::FireTargetState("soc/cpu", 7), 2);
    EXPECT_EQ(EmuTgtLinkTesting::FireProgramLoaded("soc/cpu", "/p/a.out"), 2);
    EXPECT_EQ(first.events, (std::vector<std::string>{"soc/cpu state 7", "soc/cpu loaded /p/a.out"}));
    EXPECT_EQ(second.events, first.events);
    // Calling from the test's own thread would give the same events, so the thread ids are what
    // shows that the library delivers on another one.
    for (const std::thread::id& thread : first.threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }

    // The library holds pointers to two local objects, so they must be out of its list before the
    // test returns. The next firing reaches 0 consumers and first keeps its 2 events.
    clear();
    EXPECT_EQ(EmuTgtLinkTesting::FireProgramLoaded("soc/cpu", "/p/b.out"), 0);
    EXPECT_EQ(first.events.size(), 2u);
}

}  // namespace

namespace {

using Qx::Kel::Lumen::EmuTgtLinkEventListener;

// Records each adapter event with the thread it came on, and the CPU count
// the library answers from within it.
class RecordingListener : public EmuTgtLinkEventListener {
public:
    void OnAdapterAdded(const char* cpu) override { Record(std::string("added ") + cpu); }
    void OnAdapterRemoved(const char* cpu) override { Record(std::string("removed ") + cpu); }

    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    // Bound when the listener is constructed, so that an event only has to call it.
    GetNumCpu_t getNumCpu = EmuTgtLinkTesting::BindExport<GetNumCpu_t>("GetNumCpu");

private:
    // Asking for the CPU count inside the callback checks two things: that the library can be
    // called from its own event, and that its list already includes the change. Adding the first
    // processor therefore gives "(1 CPUs)", and removing it "(0 CPUs)".
    void Record(std::string event)
    {
        events.push_back(std::move(event) + " (" + std::to_string(getNumCpu()) + " CPUs)");
        threads.push_back(std::this_thread::get_id());
    }
};

// Removes itself from within its first event.
class LeavingListener : public EmuTgtLinkEventListener {
public:
    void OnAdapterAdded(const char*) override { Leave(); }
    void OnAdapterRemoved(const char*) override { Leave(); }

    int heard = 0;

private:
    // heard is raised before the removal, so a second event delivered by mistake would show as 2.
    // The removal changes the library's list while the library is telling its entries, which must
    // not disturb the others.
    void Leave()
    {
        ++heard;
        EmuTgtLinkTesting::BindExport<RemoveAdapterEventConsumer_t>("RemoveAdapterEventConsumer")(this);
    }
};

struct AdapterEventExports {
    AddAdapterEventConsumer_t add = EmuTgtLinkTesting::BindExport<AddAdapterEventConsumer_t>("AddAdapterEventConsumer");
    RemoveAdapterEventConsumer_t remove =
        EmuTgtLinkTesting::BindExport<RemoveAdapterEventConsumer_t>("RemoveAdapterEventConsumer");
    ClearAdapterEventConsumer_t clear =
        EmuTgtLinkTesting::BindExport<ClearAdapterEventConsumer_t>("ClearAdapterEventConsumer");
    GetNumCpu_t getNumCpu = EmuTgtLinkTesting::BindExport<GetNumCpu_t>("GetNumCpu");
    GetCpuName_t getCpuName = EmuTgtLinkTesting::BindExport<GetCpuName_t>("GetCpuName");
};

std::string CpuName(const AdapterEventExports& emu, int index, int size, int* result)
{
    // One byte more than the size, and a terminator after it, to show what
    // is written.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 2, 'x');
    // For size 6 the buffer has 8 characters: seven x and this terminator. A callee that keeps to
    // its size leaves the seventh alone, and a buffer it does not touch still ends within bounds.
    buffer.back() = '\0';
    *result = emu.getCpuName(index, buffer.data(), size);
    // The string stops at the first terminator: the callee's if it wrote one, else the one set
    // above. Size 0 with nothing written therefore reads "x", which differs from an empty name.
    return buffer.data();
}

TEST(AdapterEvents, NewAndRemovedProcessorsReachTheListenersOnTheLibrarysThread)
{
    // A fresh process has no other processors or listeners, which the exact CPU and entry counts
    // below depend on.
    QxTesting::InFreshProcess([] {
        const AdapterEventExports emu;
        ChildRequire(emu.add != nullptr && emu.remove != nullptr && emu.clear != nullptr && emu.getNumCpu != nullptr,
                     "the exports are bound");
        RecordingListener first;
        RecordingListener second;
        LeavingListener leaving;
        emu.add(&first);
        emu.add(&second);
        emu.add(&second);
        emu.add(&leaving);
        emu.add(nullptr);
        // One entry for first, two for second and one for leaving make 4; the null pointer adds
        // none.
        ChildRequire(EmuTgtLinkTesting::AdapterConsumerCount() == 4, "four entries, the second listener's twice");

        ChildRequire(EmuTgtLinkTesting::SimulateProcessor("b/cpu0", true, true), "simulated");
        // Changes kind and state of a processor that exists already. No listener may hear of it,
        // as the complete event lists compared below show.
        ChildRequire(EmuTgtLinkTesting::SimulateProcessor("b/cpu0", false, false), "changed, not new");
        ChildRequire(leaving.heard == 1 && EmuTgtLinkTesting::AdapterConsumerCount() == 3,
                     "a listener may remove itself from within an event");
        // Fetched before the removal, because afterwards the name no longer leads to an adapter.
        TargetAdapter* removed = EmuTgtLinkTesting::Adapter("b/cpu0");
        ChildRequire(removed != nullptr && EmuTgtLinkTesting::RemoveProcessor("b/cpu0"), "removed");
        ChildRequire(!EmuTgtLinkTesting::RemoveProcessor("b/cpu0") && !EmuTgtLinkTesting::RemoveProcessor(nullptr),
                     "a processor not simulated is not removed");
        const std::vector<std::string> expected{"added b/cpu0 (1 CPUs)", "removed b/cpu0 (0 CPUs)"};
        ChildRequire(first.events == expected, "the first listener heard the processor come and go");
        // Each event goes to all entries before the next one starts, so the order is added, added,
        // removed, removed.
        ChildRequire(second.events == std::vector<std::string>{expected[0], expected[0], expected[1], expected[1]},
                     "a listener added twice hears each event twice");
        for (const std::thread::id& thread : first.threads) {
            ChildRequire(thread != std::this_thread::get_id(), "events come on the library's thread");
        }

        uint32_t word = 0;
        // The pointer must stay valid although its processor is gone: the read answers -1 and the
        // state is false. FreeCount gives -1 as for a name that was not simulated.
        ChildRequire(EmuTgtLinkTesting::Adapter("b/cpu0") == nullptr && removed->ReadMemory(&word, 0, 4, 0) == -1 &&
                         !removed->GetState() && EmuTgtLinkTesting::FreeCount("b/cpu0") == -1,
                     "a removed processor's adapter stays an object whose calls fail");
        // The old adapter still exists, so the new one cannot have the same address and the
        // comparison is reliable. The event says added again, with one CPU.
        ChildRequire(EmuTgtLinkTesting::SimulateProcessor("b/cpu0", true, true) &&
                         EmuTgtLinkTesting::Adapter("b/cpu0") != removed &&
                         first.events.back() == "added b/cpu0 (1 CPUs)",
                     "simulated again, it is a new processor");

        // Three entries are left at this point, first once and second twice; one call takes out
        // both of second's.
        emu.remove(&second);
        ChildRequire(EmuTgtLinkTesting::AdapterConsumerCount() == 1, "every entry of the listener is removed");
        emu.clear();
        ChildRequire(EmuTgtLinkTesting::AdapterConsumerCount() == 0, "cleared");
        // first has heard added, removed and added. Its count staying at 3 shows that the new
        // processor was not announced.
        ChildRequire(EmuTgtLinkTesting::SimulateProcessor("b/cpu1", true, true) && first.events.size() == 3,
                     "no event after the clearing");
    });
}

TEST(AdapterEvents, TheCpusAreTheProcessorsInTheirOrderWithoutTheBoardsTaps)
{
    QxTesting::InFreshProcess([] {
        const AdapterEventExports emu;
        ChildRequire(emu.getNumCpu != nullptr && emu.getCpuName != nullptr, "the exports are bound");
        ChildRequire(emu.getNumCpu() == 0, "no CPU before any processor is simulated");
        RecordingListener listener;
        emu.add(&listener);
        ChildRequire(EmuTgtLinkTesting::SimulateProcessor("b/cpu0", true, true), "simulated");
        // The board comes second, so its processors follow b/cpu0 in the CPU order.
        ChildRequire(EmuTgtLinkTesting::SimulateSoc("vell2", "vell2"), "the board simulated as vell2");
        // vell2's processors but its TAP, after the one simulated first.
        ChildRequire(emu.getNumCpu() == 18, "18 CPUs, not " + std::to_string(emu.getNumCpu()));
        // Eighteen CPUs are b/cpu0 and 17 of the board. The events are 19 because the TAP has one
        // too, though it is not counted. The board's first event already reports 18 CPUs, so all
        // its processors are in place before any is announced.
        ChildRequire(listener.events.size() == 19 && listener.events[1] == "added vell2/tap (18 CPUs)",
                     "each new processor of the board, its TAP too, gives an event");
        int result = 0;
        ChildRequire(CpuName(emu, 0, 256, &result) == "b/cpu0" && result == 0, "the first CPU");
        ChildRequire(CpuName(emu, 1, 256, &result) == "vell2/Armv8a_0" && result == 0, "the board's first CPU");
        // Size 6 leaves room for five letters and the terminator, so "vell2/Armv8a_0" is cut to
        // "vell2", and a cut name still counts as success.
        ChildRequire(CpuName(emu, 1, 6, &result) == "vell2" && result == 0, "a name cut to the size less one");
        // The indexes run from 0 to 17. A wrong index gives -1 and also empties the buffer, so no
        // x is left in it.
        ChildRequire(CpuName(emu, 18, 256, &result).empty() && result == -1, "an index past the last CPU");
        ChildRequire(CpuName(emu, -1, 256, &result).empty() && result == -1, "a negative index");
        // With a null buffer or size 0 there is no room even for a terminator. The x that comes
        // back shows that nothing was written.
        ChildRequire(emu.getCpuName(0, nullptr, 256) == -1 && CpuName(emu, 0, 0, &result) == "x" && result == -1,
                     "no buffer to write to");
        // The listener is a local object and must leave the library's list before it is destroyed.
        emu.remove(&listener);
    });
}

TEST(TargetEvents, ARemovedConsumerHearsNothingMore)
{
    const auto add = EmuTgtLinkTesting::BindExport<AddTargetEventConsumer_t>("AddTargetEventConsumer");
    const auto remove = EmuTgtLinkTesting::BindExport<RemoveTargetEventConsumer_t>("RemoveTargetEventConsumer");
    const auto clear = EmuTgtLinkTesting::BindExport<ClearTargetEventConsumer_t>("ClearTargetEventConsumer");
    ASSERT_NE(remove, nullptr);
    RecordingConsumer kept;
    RecordingConsumer removed;
    // Entered on both sides of kept, so the removal has to find entries that are not next to each
    // other.
    add(&removed);
    add(&kept);
    add(&removed);
    EXPECT_EQ(EmuTgtLinkTesting::FireTargetState("soc/cpu", 1), 3);
    // Takes out both entries, so the calls per event fall from 3 to 1 and kept goes on hearing.
    remove(&removed);
    EXPECT_EQ(EmuTgtLinkTesting::FireTargetState("soc/cpu", 2), 1);
    EXPECT_EQ(removed.events, (std::vector<std::string>{"soc/cpu state 1", "soc/cpu state 1"}));
    EXPECT_EQ(kept.events, (std::vector<std::string>{"soc/cpu state 1", "soc/cpu state 2"}));
    // kept is still entered and about to be destroyed. Left in the list, it would also be called
    // and counted by a later test in this process.
    clear();
}

}  // namespace
