// The simulated processor behind an adapter, driven through the control
// functions as the tests of other modules drive it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkTesting.h"

namespace {

using Qx::Kel::Lumen::AdapterExt64;
using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::ProcessorInfo;
using Qx::Kel::Lumen::TargetAdapter;
using ::testing::ElementsAre;
using namespace EmuTgtLinkTesting;

// The tests reach the processor by this global name. It also serves as the default reported name,
// and the description test relies on its first seven characters, "Board/Q".
constexpr const char* kName = "Board/Q5x_0";
// A second processor that individual tests simulate themselves. The fixture's SetUp does not reset
// it, so a test that depends on its settings calls Reset on it first.
constexpr const char* kArmName = "Board/ArmCore_0";

// Gives each test a processor with default settings and two faces on the same adapter: the 32-bit
// one and the 64-bit one. Tests change the processor through control functions taking its name,
// act through a face, then check the outcome through the controls or the access log.
class SimulatedProcessor : public ::testing::Test {
protected:
    // The order matters. Reset comes before GetInterface because an earlier test may have switched
    // the 64-bit face off, and because Reset empties the access log. A failed ASSERT here keeps
    // the test body from running, so tests use both pointers unchecked.
    void SetUp() override
    {
        ASSERT_TRUE(SimulateProcessor(kName, false, true));
        ASSERT_TRUE(Reset(kName));
        adapter = Adapter(kName);
        ASSERT_NE(adapter, nullptr);
        // This call is logged after the Reset, so it is the first line of every fixture test's
        // log. Tests that compare the log from its start have to count it.
        ext64 = static_cast<AdapterExt64*>(adapter->GetInterface(Qx::Kel::Lumen::kAdapterExt64Interface));
        ASSERT_NE(ext64, nullptr);
    }

    // Reads the stored word through the control function instead of the adapter. It adds no log
    // line and runs no memory hook, so a test can check memory between adapter calls without
    // disturbing what it measures.
    static uint32_t Peeked(uint16_t page, uint64_t address)
    {
        // Starts from a value no test expects, so a Peek that fills nothing is not mistaken for a
        // word that reads 0.
        uint32_t value = 0xDEAD;
        EXPECT_TRUE(Peek(kName, page, address, &value));
        return value;
    }

    // Looks the id up through the adapter, so unlike the controls it leaves a log line, and in an
    // open register set it creates a register that does not exist yet. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    uint32_t RegisterId(const char* name)
    {
        uint32_t id = 0;
        EXPECT_EQ(adapter->GetRegisterId(name, &id), 0);
        return id;
    }

    // Both pointers are borrowed: the fixture deletes neither. They stay usable across a Reset of
    // the processor, which the reset test depends on.
    TargetAdapter* adapter = nullptr;
    AdapterExt64* ext64 = nullptr;
};

TEST_F(SimulatedProcessor, MemoryIsSparseWordsPerPage)
{
    const uint32_t words[] = {0x11111111, 0x22222222};
    // The length is in bytes, so 8 covers both words. The page comes last here, while the Peek and
    // Poke controls take it before the address.
    ASSERT_EQ(adapter->WriteMemory(words, 0x1000, 8, 1), 0);
    EXPECT_EQ(Peeked(1, 0x1000), 0x11111111u);
    EXPECT_EQ(Peeked(1, 0x1004), 0x22222222u);
    EXPECT_EQ(Peeked(0, 0x1000), 0u) << "another page";

    // Filled with 9 so that the 0 expected in the last element must come from the read itself.
    uint32_t read[3] = {9, 9, 9};
    ASSERT_EQ(adapter->ReadMemory(read, 0x1000, 12, 1), 0);
    EXPECT_THAT(read, ElementsAre(0x11111111u, 0x22222222u, 0u)) << "a word never written reads 0";

    // The 64-bit face: one word in the low half of each element.
    const uint64_t elements[] = {0xFFFFFFFF00000033ull, 0x44};
    // The length counts bytes of target memory, not of the host buffer: 8 bytes are two words,
    // held in two 64-bit elements. The first element stores 0x33 and its high half 0xFFFFFFFF is
    // dropped. The address needs more than 32 bits.
    ASSERT_EQ(ext64->WriteMemory64(elements, 0x123400000000ull, 8, 1), 0);
    EXPECT_EQ(Peeked(1, 0x123400000000ull), 0x33u);
    EXPECT_EQ(Peeked(1, 0x123400000004ull), 0x44u);
    uint64_t readElements[2] = {};
    ASSERT_EQ(ext64->ReadMemory64(readElements, 0x1000, 8, 1), 0);
    EXPECT_THAT(readElements, ElementsAre(0x11111111u, 0x22222222u));

    // A length that ends in a part of a word reaches only those bytes.
    const uint32_t partial[] = {0xAAAAAAAA, 0xBBBBBBBB};
    // Six bytes are the whole word at 0x1000 and the low two bytes of the one at 0x1004. That word
    // held 0x22222222, so it keeps its upper half and becomes 0x2222BBBB.
    ASSERT_EQ(adapter->WriteMemory(partial, 0x1000, 6, 1), 0);
    EXPECT_EQ(Peeked(1, 0x1004), 0x2222BBBBu);
    uint32_t partialRead[2] = {0xCCCCCCCC, 0xCCCCCCCC};
    // The fifth byte is the low byte of 0x2222BBBB. Only that byte of the second host element is
    // filled, which turns 0xCCCCCCCC into 0xCCCCCCBB.
    ASSERT_EQ(adapter->ReadMemory(partialRead, 0x1000, 5, 1), 0);
    EXPECT_THAT(partialRead, ElementsAre(0xAAAAAAAAu, 0xCCCCCCBBu));

    // A null buffer is answered with some non-zero result; the exact code is not fixed here.
    EXPECT_NE(adapter->ReadMemory(nullptr, 0x1000, 4, 1), 0);
    EXPECT_NE(adapter->WriteMemory(nullptr, 0x1000, 4, 1), 0);
}

TEST_F(SimulatedProcessor, RegistersHaveStableIdsAndSixtyFourBits)
{
    // Ids are given in order of first use, whether by lookup or by SetRegister. PC takes 1,
    // setting X0 takes 2 and SP takes 3, and looking X0 up afterwards still gives 2.
    EXPECT_EQ(RegisterId("PC"), 1u);
    ASSERT_TRUE(SetRegister(kName, "X0", 0x1122334455667788ull));
    EXPECT_EQ(RegisterId("SP"), 3u);
    EXPECT_EQ(RegisterId("X0"), 2u) << "the id given when the register was set";
    uint64_t id64 = 0;
    ASSERT_EQ(ext64->GetRegisterId64("PC", &id64), 0);
    EXPECT_EQ(id64, 1u);

    uint32_t low = 0;
    // The 32-bit face reads the low half of the 64-bit register: 0x1122334455667788 gives
    // 0x55667788.
    ASSERT_EQ(adapter->ReadRegister(2, &low), 0);
    EXPECT_EQ(low, 0x55667788u);
    ASSERT_EQ(adapter->WriteRegister(2, 0xAABBCCDD), 0);
    uint64_t value = 0;
    ASSERT_TRUE(GetRegister(kName, "X0", &value));
    EXPECT_EQ(value, 0x11223344AABBCCDDull) << "a 32-bit write keeps the high half";
    // Uses bit 63 and bit 2 together, so a value cut to either half on the way in or out would
    // show.
    ASSERT_EQ(ext64->WriteRegister64(1, 0x8000000000000004ull), 0);
    ASSERT_EQ(ext64->ReadRegister64(1, &value), 0);
    EXPECT_EQ(value, 0x8000000000000004ull);
    // The control succeeds for a name that was not set before and gives 0, so a true result does
    // not prove that a register was set.
    ASSERT_TRUE(GetRegister(kName, "never set", &value));
    EXPECT_EQ(value, 0u);

    EXPECT_NE(adapter->ReadRegister(99, &low), 0) << "an id never handed out";
    EXPECT_NE(adapter->GetRegisterId(nullptr, &low), 0);
    EXPECT_NE(adapter->ReadRegister(1, nullptr), 0);
}

TEST_F(SimulatedProcessor, IdZeroIsTheTriggerControlRegisterInEveryRegisterSet)
{
    // Closes the register set first, to show that id 0 can be read and looked up even though
    // nothing has set that register.
    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeatureClosedRegisterSet, true));
    uint32_t value = 7;
    ASSERT_EQ(adapter->ReadRegister(kEmuTgtLinkTriggerControlId, &value), 0);
    EXPECT_EQ(value, 0u) << "never set";
    EXPECT_EQ(RegisterId(kEmuTgtLinkTriggerControlRegister), kEmuTgtLinkTriggerControlId);
    // Sets 0x38 through the control before writing 0x3B through the adapter. The value read back
    // must therefore come from the write by id.
    ASSERT_TRUE(SetRegister(kName, kEmuTgtLinkTriggerControlRegister, 0x38));
    ASSERT_EQ(adapter->WriteRegister(kEmuTgtLinkTriggerControlId, 0x3B), 0);
    uint64_t stored = 0;
    ASSERT_TRUE(GetRegister(kName, kEmuTgtLinkTriggerControlRegister, &stored));
    EXPECT_EQ(stored, 0x3Bu);
    ASSERT_TRUE(SetRegister(kName, "DEVICE_ID", 1));
    // The trigger control register has its own fixed id and uses up none of the counted ones, so
    // the first ordinary register still gets 1.
    EXPECT_EQ(RegisterId("DEVICE_ID"), 1u) << "the other ids still count from 1";

    // The fault is given by register name while the read below uses id 0, so the id has to be
    // resolved to the name before faults are matched.
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultRegister, 0, kEmuTgtLinkTriggerControlRegister, 45));
    EXPECT_EQ(adapter->ReadRegister(kEmuTgtLinkTriggerControlId, &value), 45) << "faults go by its name";
    const std::vector<std::string> lines = AccessLogLines(kName);
    ASSERT_GE(lines.size(), 4u);
    // After the fixture's GetInterface.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.begin() + 4),
                ElementsAre("ReadRegister name=REG_TRIGGER_CONTROL id=0 value=0x0 result=0",
                            "GetRegisterId name=REG_TRIGGER_CONTROL id=0 result=0",
                            "WriteRegister name=REG_TRIGGER_CONTROL id=0 value=0x3b result=0"));
    // A faulted read is logged with its result but without a value field, unlike the successful
    // read above.
    EXPECT_EQ(lines.back(), "ReadRegister name=REG_TRIGGER_CONTROL id=0 result=45");
}

TEST_F(SimulatedProcessor, AClosedRegisterSetFindsOnlyTheRegistersSet)
{
    ASSERT_TRUE(SetRegister(kName, "DEVICE_ID", 0x0C302001));
    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeatureClosedRegisterSet, true));
    // Starts at 77 so that a failed lookup that wrote to the output, even a 0, would be noticed.
    uint32_t id = 77;
    EXPECT_EQ(adapter->GetRegisterId("TAPSEL_TAPID", &id), -1);
    EXPECT_EQ(id, 77u) << "no id is filled";
    uint64_t id64 = 77;
    EXPECT_EQ(ext64->GetRegisterId64("TAPSEL_TAPID", &id64), -1);
    EXPECT_EQ(RegisterId("DEVICE_ID"), 1u);
    uint32_t value = 0;
    ASSERT_EQ(adapter->ReadRegister(1, &value), 0);
    EXPECT_EQ(value, 0x0C302001u);

    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeatureClosedRegisterSet, false));
    // The id is 2, directly after DEVICE_ID's 1: the two failed lookups in the closed set used up
    // no id.
    EXPECT_EQ(RegisterId("TAPSEL_TAPID"), 2u) << "an open set makes the register on its first lookup";
}

TEST_F(SimulatedProcessor, DescriptionFeaturesAndFaces)
{
    ProcessorInfo* info = nullptr;
    ASSERT_EQ(adapter->GetProcessorInfo(&info), 0);
    ASSERT_NE(info, nullptr);
    // Room for seven characters and the terminator, so "Board/Q5x_0" comes back as "Board/Q".
    char name[8];
    info->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "Board/Q") << "the global name by default, cut to the buffer";
    EXPECT_EQ(info->GetIdWord(), 0u);

    // The info pointer was fetched before this change and still shows the new values below, so
    // callers holding it see later updates without asking again.
    ASSERT_TRUE(SetProcessorInfo(kName, 0x40400400, 123, nullptr));
    EXPECT_EQ(info->GetIdWord(), 0x40400400u);
    EXPECT_EQ(adapter->GetProcessorNumber(), 123u);
    info->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "Board/Q") << "a null name keeps the name";
    ASSERT_TRUE(SetProcessorInfo(kName, 1, 2, "DSP"));
    info->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "DSP");

    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeatureDescription, false));
    ProcessorInfo* none = nullptr;
    // The result code is left unchecked on purpose of the pointer: with the description switched
    // off, what counts is that the output stays null.
    adapter->GetProcessorInfo(&none);
    EXPECT_EQ(none, nullptr);
    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeature64BitFace, false));
    EXPECT_EQ(adapter->GetInterface(Qx::Kel::Lumen::kAdapterExt64Interface), nullptr);
    // An unknown feature number is refused rather than ignored.
    EXPECT_FALSE(SetFeature(kName, 7, true));

    // The Arm face of an adapter of another kind, and of an Arm adapter.
    EXPECT_EQ(adapter->GetInterface(Qx::Kel::Lumen::kArmTargetAdapterInterface), nullptr);
    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeatureArmFace, true));
    // Both ends of a range belong to it: 0x100 and 0x1FF are inside, 0xFF and 0x200 outside, as
    // the four checks below show.
    ASSERT_TRUE(AddThumbRange(kName, 0x100, 0x1FF));
    auto* face = static_cast<ArmTargetAdapter*>(adapter->GetInterface(Qx::Kel::Lumen::kArmTargetAdapterInterface));
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->CheckAddress(0xFF));
    EXPECT_TRUE(face->IsThumbCode(0x100));
    EXPECT_TRUE(face->CheckAddress(0x1FF));
    EXPECT_FALSE(face->CheckAddress(0x200));

    ASSERT_TRUE(SimulateProcessor(kArmName, true, true));
    // Other tests use this processor too, so its ranges and features are put back to their
    // defaults before the checks.
    ASSERT_TRUE(Reset(kArmName));
    ASSERT_TRUE(AddThumbRange(kArmName, 0x8000, 0x8000));
    // With the second argument of SimulateProcessor true, the adapter is itself an ArmTgtAccess,
    // so the cast succeeds and no Arm face feature has to be switched on.
    auto* arm = dynamic_cast<Qx::Kel::Lumen::ArmTgtAccess*>(Adapter(kArmName));
    ASSERT_NE(arm, nullptr);
    // The answer must be the address of the ArmTargetAdapter part of the object, since callers
    // cast it straight to that type.
    EXPECT_EQ(arm->GetInterface(Qx::Kel::Lumen::kArmTargetAdapterInterface), static_cast<ArmTargetAdapter*>(arm));
    EXPECT_TRUE(arm->CheckAddress(0x8000));
    EXPECT_FALSE(arm->CheckAddress(0x8004));
}

TEST_F(SimulatedProcessor, FaultedCallsAnswerTheirResultAndChangeNothing)
{
    const uint32_t word = 7;
    uint32_t read = 0;

    // The which-th next call that answers a result code, once.
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultNthCall, 2, nullptr, 41));
    // Counts as the first call. GetState is skipped, so the write to 0x14 is the second and gets
    // 41. The same write repeated afterwards succeeds, because the fault is used up.
    EXPECT_EQ(adapter->WriteMemory(&word, 0x10, 4, 0), 0);
    EXPECT_TRUE(adapter->GetState()) << "answers no result code, so is not counted";
    EXPECT_EQ(adapter->WriteMemory(&word, 0x14, 4, 0), 41);
    EXPECT_EQ(Peeked(0, 0x14), 0u);
    EXPECT_EQ(adapter->WriteMemory(&word, 0x14, 4, 0), 0);

    // Every access whose words include the address, through either face.
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultAddress, 0x2004, nullptr, 42));
    const uint32_t pair[] = {1, 2};
    // The words at 0x2000 and 0x2004 are both covered, and the second is the faulted one. The
    // whole call is refused before anything is stored, so 0x2000 stays 0 as well.
    EXPECT_EQ(adapter->WriteMemory(pair, 0x2000, 8, 0), 42);
    EXPECT_EQ(Peeked(0, 0x2000), 0u) << "no word of a faulted write is stored";
    // The neighbours on either side still work: this write starts at 0x2008, and the next one
    // covers only 0x1FFC, ending just before 0x2000.
    EXPECT_EQ(adapter->WriteMemory(pair, 0x2008, 8, 0), 0);
    EXPECT_EQ(adapter->WriteMemory(pair, 0x1FFC, 4, 0), 0);
    uint64_t elements[2] = {5, 5};
    // The fault is still in force after its first hit, and it was set without a page, so page 3 is
    // hit too. The buffer keeps its 5.
    EXPECT_EQ(ext64->ReadMemory64(elements, 0x2004, 4, 3), 42) << "on every page";
    EXPECT_EQ(elements[0], 5u);

    // Every read or write of a register, and every lookup of its id.
    ASSERT_TRUE(SetRegister(kName, "ETM_CONTROL", 0x400));
    // Fetches the id before the fault is set, so the accesses below test reads and writes and not
    // the lookup.
    const uint32_t id = RegisterId("ETM_CONTROL");
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultRegister, 0, "ETM_CONTROL", 43));
    EXPECT_EQ(adapter->ReadRegister(id, &read), 43);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(ext64->WriteRegister64(id, 1), 43);
    uint64_t value = 0;
    ASSERT_TRUE(GetRegister(kName, "ETM_CONTROL", &value));
    EXPECT_EQ(value, 0x400u);
    // Lookups have a fault kind of their own, separate from the one for reads and writes, and it
    // too leaves the output as it was.
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultRegisterLookup, 0, "DNUM", 44));
    uint32_t lookedUp = 0;
    EXPECT_EQ(adapter->GetRegisterId("DNUM", &lookedUp), 44);
    EXPECT_EQ(lookedUp, 0u);

    // Refused settings: the call count starts at 1, so 0 names no call; a register fault needs a
    // register name; and 7 is not a known kind.
    EXPECT_FALSE(InjectFault(kName, kEmuTgtLinkFaultNthCall, 0, nullptr, 1));
    EXPECT_FALSE(InjectFault(kName, kEmuTgtLinkFaultRegister, 0, nullptr, 1));
    EXPECT_FALSE(InjectFault(kName, 7, 0, nullptr, 1));
}

// The last lines of the processor's access log.
std::vector<std::string> LastLogLines(const char* globalName, std::size_t count)
{
    const std::vector<std::string> lines = AccessLogLines(globalName);
    // The count is capped at the number of lines, since stepping further back than the beginning
    // would be undefined. The cast makes it signed, as iterator arithmetic expects.
    return {lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())), lines.end()};
}

// Whether the call throws the simulated fault.
template <typename Call>
bool ThrowsTheSimulatedFault(Call&& call)
{
    // Only a runtime_error carrying the simulated text counts. Another message gives false, and an
    // exception of another type passes through and fails the test. The texts are compared by
    // content because what() need not return the constant's own pointer.
    try {
        call();
    } catch (const std::runtime_error& failure) {
        return std::strcmp(failure.what(), kEmuTgtLinkSimulatedFault) == 0;
    }
    return false;
}

TEST_F(SimulatedProcessor, ThrowingFaultsThrowTheSimulatedFaultAndChangeNothing)
{
    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeatureArmFace, true));
    // Fetched before any fault is set, so this GetInterface call does not use up a place in the
    // count below.
    auto* face = static_cast<ArmTargetAdapter*>(adapter->GetInterface(Qx::Kel::Lumen::kArmTargetAdapterInterface));
    ASSERT_NE(face, nullptr);
    const uint32_t word = 7;

    // The which-th next call of any kind, once: calls that answer no result
    // code count too, and so does the Arm face's.
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultThrowOnCall, 3, nullptr, 0));
    // First of the three counted calls. The write is the second and CheckAddress the third, which
    // throws. Under the fault kind that answers result codes, GetState would not have counted.
    EXPECT_TRUE(adapter->GetState());
    EXPECT_EQ(adapter->WriteMemory(&word, 0x10, 4, 0), 0);
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { face->CheckAddress(0x10); }));
    EXPECT_FALSE(face->CheckAddress(0x10)) << "fires once";
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultThrowOnCall, 1, nullptr, 0));
    // With a count of 1 the very next call throws, before the word is stored.
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { adapter->WriteMemory(&word, 0x20, 4, 0); }));
    EXPECT_EQ(Peeked(0, 0x20), 0u);
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultThrowOnCall, 1, nullptr, 0));
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { adapter->GetDebugPortAdapter(); })) << "a call answering a pointer";

    // Every lookup, read or write of the register, through either face.
    ASSERT_TRUE(SetRegister(kName, "ETM_CONTROL", 0x400));
    // The lookup has to come before the fault is set, because this kind throws on lookups as well.
    const uint32_t id = RegisterId("ETM_CONTROL");
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultThrowOnRegister, 0, "ETM_CONTROL", 0));
    uint32_t lookedUp = 0;
    uint64_t value = 0;
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { adapter->GetRegisterId("ETM_CONTROL", &lookedUp); }));
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { adapter->WriteRegister(id, 1); }));
    // The fault keeps firing: this is the third access in a row to throw, now through the 64-bit
    // face.
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { ext64->ReadRegister64(id, &value); }));
    ASSERT_TRUE(GetRegister(kName, "ETM_CONTROL", &value));
    EXPECT_EQ(value, 0x400u);
    EXPECT_NE(RegisterId("ETM_STATUS"), 0u) << "another register";

    // A call that throws is still logged, with "threw" in place of its result and without the
    // value or the id it did not deliver. The controls used in between, such as SetRegister and
    // InjectFault, add no lines.
    EXPECT_THAT(LastLogLines(kName, 9),
                ElementsAre("CheckAddress address=0x10 threw", "CheckAddress address=0x10 result=0",
                            "WriteMemory page=0 address=0x20 length=4 threw", "GetDebugPortAdapter threw",
                            "GetRegisterId name=ETM_CONTROL id=1 result=0", "GetRegisterId name=ETM_CONTROL threw",
                            "WriteRegister name=ETM_CONTROL id=1 threw", "ReadRegister64 name=ETM_CONTROL id=1 threw",
                            "GetRegisterId name=ETM_STATUS id=2 result=0"));
    EXPECT_FALSE(InjectFault(kName, kEmuTgtLinkFaultThrowOnCall, 0, nullptr, 0));
    EXPECT_FALSE(InjectFault(kName, kEmuTgtLinkFaultThrowOnRegister, 0, nullptr, 0));
}

TEST_F(SimulatedProcessor, TheDebugPortIsTheAdapterOfTheProcessorSetAsIt)
{
    EXPECT_EQ(adapter->GetDebugPortAdapter(), nullptr) << "none by default";
    ASSERT_TRUE(SimulateProcessor(kArmName, true, true));
    // The debug port is given as a global name, and the adapter answered is the one Adapter gives
    // for that name.
    ASSERT_TRUE(SetDebugPort(kName, kArmName));
    EXPECT_EQ(adapter->GetDebugPortAdapter(), Adapter(kArmName));
    // The control accepts a name that is not simulated. It replaces the earlier port, so the
    // adapter then answers null instead of the Arm processor's adapter.
    ASSERT_TRUE(SetDebugPort(kName, "Board/NotSimulated"));
    EXPECT_EQ(adapter->GetDebugPortAdapter(), nullptr);
    ASSERT_TRUE(SetDebugPort(kName, nullptr));
    EXPECT_EQ(adapter->GetDebugPortAdapter(), nullptr);
    EXPECT_THAT(LastLogLines(kName, 4),
                ElementsAre("GetDebugPortAdapter result=null", "GetDebugPortAdapter result=face",
                            "GetDebugPortAdapter result=null", "GetDebugPortAdapter result=null"));
}

TEST_F(SimulatedProcessor, DisconnectClearsTheStateThatConnectSets)
{
    ASSERT_EQ(adapter->Disconnect(), 0);
    // GetState answers the state itself, not a result code, so "result=0" in its log lines means
    // disconnected and "result=1" connected.
    EXPECT_FALSE(adapter->GetState());
    ASSERT_EQ(adapter->Connect(), 0);
    EXPECT_TRUE(adapter->GetState());
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultNthCall, 1, nullptr, 7));
    // The faulted Disconnect answers the injected 7 and leaves the processor connected.
    EXPECT_EQ(adapter->Disconnect(), 7);
    EXPECT_TRUE(adapter->GetState()) << "a faulted call changes nothing";
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultThrowOnCall, 1, nullptr, 0));
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { adapter->Disconnect(); }));
    EXPECT_THAT(LastLogLines(kName, 7),
                ElementsAre("Disconnect result=0", "GetState result=0", "Connect result=0", "GetState result=1",
                            "Disconnect result=7", "GetState result=1", "Disconnect threw"));
}

TEST_F(SimulatedProcessor, AdapterOfAnswersTheAdapterOfAnotherProcessorByItsGlobalName)
{
    ASSERT_TRUE(SimulateProcessor(kArmName, true, true));
    EXPECT_EQ(adapter->AdapterOf(kArmName), Adapter(kArmName));
    EXPECT_EQ(adapter->AdapterOf(kName), adapter) << "its own";
    EXPECT_EQ(adapter->AdapterOf("Board/NotSimulated"), nullptr);
    // A null name is answered with null and logged as "(null)".
    EXPECT_EQ(adapter->AdapterOf(nullptr), nullptr);
    // AdapterOf counts for this fault although it answers a pointer, unlike GetState. There is no
    // place for the code 5, so the caller sees null and the log shows "result=null".
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultNthCall, 1, nullptr, 5));
    EXPECT_EQ(adapter->AdapterOf(kArmName), nullptr) << "a faulted call answers null";
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultThrowOnCall, 1, nullptr, 0));
    EXPECT_TRUE(ThrowsTheSimulatedFault([&] { adapter->AdapterOf(kArmName); }));
    EXPECT_THAT(LastLogLines(kName, 6),
                ElementsAre("AdapterOf name=Board/ArmCore_0 result=face", "AdapterOf name=Board/Q5x_0 result=face",
                            "AdapterOf name=Board/NotSimulated result=null", "AdapterOf name=(null) result=null",
                            "AdapterOf name=Board/ArmCore_0 result=null", "AdapterOf name=Board/ArmCore_0 threw"));

    // A processor that NewTgtAccess does not hand out is reached through
    // another's adapter alone.
    ASSERT_TRUE(SetFeature(kArmName, kEmuTgtLinkFeatureOnlyThroughAdapters, true));
    EXPECT_EQ(Adapter(kArmName), nullptr);
    // Calls through the fixture's adapter, which is unaffected by the feature set on the other
    // processor.
    TargetAdapter* const reached = adapter->AdapterOf(kArmName);
    ASSERT_NE(reached, nullptr);
    EXPECT_TRUE(reached->GetState());
    // Restores normal access for later tests. The adapter object itself survives, as the pointer
    // comparison below shows.
    ASSERT_TRUE(Reset(kArmName));
    EXPECT_EQ(Adapter(kArmName), reached) << "the feature is off again after a reset";
}

TEST_F(SimulatedProcessor, QueuedReadsComeBeforeTheStoredWord)
{
    // Puts a word beneath the queue, to tell a queued value from the stored one.
    ASSERT_TRUE(Poke(kName, 2, 0x300, 0xAB));
    const uint32_t values[] = {1, 2};
    ASSERT_TRUE(QueueReads(kName, 2, 0x300, values, 2));
    uint32_t read[2] = {};
    // Eight bytes from 0x2FC cover 0x2FC and 0x300. Only the second word has a queue, so read[1]
    // takes its first value, 1.
    ASSERT_EQ(adapter->ReadMemory(read, 0x2FC, 8, 2), 0);
    EXPECT_EQ(read[1], 1u) << "a word of a longer read takes the queue too";
    uint64_t element = 0;
    // Both faces draw on the same queue, so the 64-bit read gets the second value, 2, and leaves
    // the queue empty.
    ASSERT_EQ(ext64->ReadMemory64(&element, 0x300, 4, 2), 0);
    EXPECT_EQ(element, 2u);
    ASSERT_EQ(adapter->ReadMemory(read, 0x300, 4, 2), 0);
    EXPECT_EQ(read[0], 0xABu) << "then the stored word again";
    EXPECT_EQ(Peeked(2, 0x300), 0xABu);
    // A null array is accepted with a count of 0 but refused as soon as there is a value to take
    // from it.
    EXPECT_TRUE(QueueReads(kName, 2, 0x300, nullptr, 0));
    EXPECT_FALSE(QueueReads(kName, 2, 0x300, nullptr, 1));
}

// A device model on a memory window: a status word that reads ready once the
// command word was written, and a command word that keeps only bit 0.
struct DeviceModel {
    // Three consecutive words, used as a window whose first word is kCommand and whose last is
    // kLocked.
    static constexpr uint64_t kCommand = 0x5000;
    static constexpr uint64_t kStatus = 0x5004;
    static constexpr uint64_t kLocked = 0x5008;

    // A static function, since hooks are plain function pointers; the model arrives as the
    // context. It leaves the value alone, so the reader gets the stored word. An answer of 0 lets
    // the read go on, and 65 becomes the result of the whole call.
    static int Read(void* context, uint16_t, uint64_t address, uint32_t*)
    {
        auto* model = static_cast<DeviceModel*>(context);
        model->reads.push_back(address);
        return address == kLocked ? 65 : 0;
    }

    static int Write(void* context, uint16_t page, uint64_t address, uint32_t* value)
    {
        auto* model = static_cast<DeviceModel*>(context);
        // Recorded before the locked check, so a refused write appears in the list too.
        model->writes.push_back(address);
        if (address == kLocked) {
            return 66;
        }
        // Changing the value through the pointer changes what is stored: 0xFF becomes 1. The Poke
        // that follows goes straight to memory and does not run this hook again, although kStatus
        // lies in the window.
        if (address == kCommand) {
            *value &= 1;
            // The library's lock is not held: the model may use the controls.
            Poke(kName, page, kStatus, 0x80);
        }
        return 0;
    }

    // The addresses in the order the hooks saw them, one entry per word and not per call.
    std::vector<uint64_t> reads;
    std::vector<uint64_t> writes;
};

TEST_F(SimulatedProcessor, MemoryHooksSeeEveryWordOfTheirWindow)
{
    // The hook keeps a pointer to this local, so the model has to outlive it. RemoveHook below
    // ends the hook before the test returns.
    DeviceModel model;
    const int hook = AddHook(kName, 0, DeviceModel::kCommand, DeviceModel::kLocked, DeviceModel::Read,
                             DeviceModel::Write, &model);
    // Hook ids are positive, because -1 is the answer for a failed registration.
    ASSERT_GT(hook, 0);

    const uint32_t command[] = {0x12, 0xFF};
    // The write begins one word before the window: 0x12 goes to 0x4FFC without a hook, and 0xFF
    // goes to kCommand, where the hook cuts it to 1.
    ASSERT_EQ(adapter->WriteMemory(command, 0x4FFC, 8, 0), 0);
    EXPECT_EQ(Peeked(0, DeviceModel::kCommand), 1u) << "the hook changed the word the write stores";
    EXPECT_THAT(model.writes, ElementsAre(DeviceModel::kCommand)) << "only words inside the window";
    uint32_t status[2] = {};
    // The status word reads 0x80 only because the command write above made the model poke it.
    ASSERT_EQ(adapter->ReadMemory(status, DeviceModel::kCommand, 8, 0), 0);
    EXPECT_THAT(status, ElementsAre(1u, 0x80u));
    EXPECT_THAT(model.reads, ElementsAre(DeviceModel::kCommand, DeviceModel::kStatus));

    // A hook's non-zero answer ends the call: the words before are written.
    const uint32_t three[] = {5, 6, 7};
    // Word by word: 5 is stored at 0x5004, 6 is refused at 0x5008 with 66, and 7 does not reach
    // 0x500C. This differs from an injected address fault, which stores no word at all.
    EXPECT_EQ(adapter->WriteMemory(three, DeviceModel::kStatus, 12, 0), 66);
    EXPECT_EQ(Peeked(0, DeviceModel::kStatus), 5u);
    EXPECT_EQ(Peeked(0, DeviceModel::kLocked + 4), 0u);
    EXPECT_EQ(adapter->ReadMemory(status, DeviceModel::kLocked, 4, 0), 65);
    EXPECT_EQ(Peeked(0, DeviceModel::kStatus), 5u);

    // Both functions may be null. Ids are handed out consecutively, even for a window on another
    // page.
    EXPECT_EQ(AddHook(kName, 1, 0, 0xFFFF, nullptr, nullptr, nullptr), hook + 1);
    ASSERT_TRUE(RemoveHook(kName, hook));
    EXPECT_FALSE(RemoveHook(kName, hook));
    model.reads.clear();
    // The same read answered 65 before. With the hook gone it succeeds and adds nothing to the
    // cleared list.
    ASSERT_EQ(adapter->ReadMemory(status, DeviceModel::kLocked, 4, 0), 0);
    EXPECT_TRUE(model.reads.empty());
}

// Doubles the value on its way to the reader and counts its runs in the context. The stored
// register is untouched, so repeated reads of 21 each give 42 and do not grow to 84.
int DoubleOnRead(void* context, const char*, uint64_t* value)
{
    ++*static_cast<int*>(context);
    *value *= 2;
    return 0;
}

// Limits CNT to 16 bits: 0xFFFF passes, while 0x10000 is refused with 70. The name check leaves
// other registers unrestricted should the function be hooked to them.
int RefuseWrite(void*, const char* reg, uint64_t* value)
{
    return std::strcmp(reg, "CNT") == 0 && *value > 0xFFFF ? 70 : 0;
}

TEST_F(SimulatedProcessor, RegisterHooksSeeEveryAccessOfTheirRegister)
{
    int calls = 0;
    const int hook = AddRegisterHook(kName, "CNT", DoubleOnRead, RefuseWrite, &calls);
    ASSERT_GT(hook, 0);
    const uint32_t id = RegisterId("CNT");
    ASSERT_EQ(adapter->WriteRegister(id, 21), 0);
    uint32_t read = 0;
    ASSERT_EQ(adapter->ReadRegister(id, &read), 0);
    EXPECT_EQ(read, 42u);
    uint64_t wide = 0;
    ASSERT_EQ(ext64->ReadRegister64(id, &wide), 0);
    EXPECT_EQ(wide, 42u);
    // One run for the 32-bit read and one for the 64-bit read. Neither the id lookup nor the write
    // runs the read hook.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ext64->WriteRegister64(id, 0x10000), 70);
    // The control reads the stored value without running the hook, so it shows 21 and not 42.
    ASSERT_TRUE(GetRegister(kName, "CNT", &wide));
    EXPECT_EQ(wide, 21u) << "a refused write stores nothing";

    // Register hooks are removed with the same control as memory hooks.
    ASSERT_TRUE(RemoveHook(kName, hook));
    ASSERT_EQ(adapter->ReadRegister(id, &read), 0);
    EXPECT_EQ(read, 21u);
    EXPECT_EQ(AddRegisterHook(kName, nullptr, DoubleOnRead, nullptr, nullptr), -1);
}

TEST_F(SimulatedProcessor, AccessLogHasOneLinePerAdapterCall)
{
    // Set through a control, so it adds no line to the log compared below.
    ASSERT_TRUE(SetRegister(kName, "PC", 0x100));
    const uint32_t word = 0xCAFE;
    uint32_t read = 0;
    uint32_t id = 0;
    uint64_t elements[2] = {};
    const uint64_t written[] = {0x1, 0x2};

    // The return values of these calls are ignored because the log lines carry them. The order
    // must match the expected list exactly.
    adapter->WriteMemory(&word, 0x20, 4, 3);
    adapter->ReadMemory(&read, 0x20, 4, 3);
    adapter->GetRegisterId("PC", &id);
    adapter->ReadRegister(id, &read);
    adapter->WriteRegister(id, 0x200);
    ext64->WriteMemory64(written, 0x100000000ull, 8, 0);
    // Hits the very next call, ReadMemory64, whose line then shows "result=9" and no data.
    InjectFault(kName, kEmuTgtLinkFaultNthCall, 1, nullptr, 9);
    ext64->ReadMemory64(elements, 0x100000000ull, 8, 0);
    adapter->ModifyMemoryMap(0x3000, 4095);
    adapter->HostOperation12();
    adapter->Connect();
    adapter->GetInterface(7);

    EXPECT_THAT(AccessLogLines(kName),
                ElementsAre("GetInterface number=3 result=face",  // the fixture's
                            "WriteMemory page=3 address=0x20 length=4 data=0xcafe result=0",
                            "ReadMemory page=3 address=0x20 length=4 data=0xcafe result=0",
                            "GetRegisterId name=PC id=1 result=0",
                            "ReadRegister name=PC id=1 value=0x100 result=0",
                            "WriteRegister name=PC id=1 value=0x200 result=0",
                            "WriteMemory64 page=0 address=0x100000000 length=8 data=0x1,0x2 result=0",
                            "ReadMemory64 page=0 address=0x100000000 length=8 result=9",
                            "ModifyMemoryMap start=0x3000 endOrSize=0xfff result=0", "HostOperation12 result=0",
                            "Connect result=0", "GetInterface number=7 result=null"));

    // Twenty words are more than a line shows. The expected text is built from one "0x0", fifteen
    // more and the ",..." that marks the cut.
    std::vector<uint32_t> block(20, 0);
    adapter->ReadMemory(block.data(), 0, 80, 0);
    EXPECT_EQ(AccessLogLines(kName).back(), "ReadMemory page=0 address=0x0 length=80 data=" + [] {
        std::string zeros = "0x0";
        for (int element = 1; element < 16; ++element) {
            zeros += ",0x0";
        }
        return zeros;
    }() + ",... result=0") << "a long block shows its first 16 elements";

    // The log keeps the last calls only: a read-out of a large buffer, a
    // call a word, leaves it no longer.
    for (uint32_t call = 0; call < kAccessLogLines; ++call) {
        // One call for each line the log can hold pushes out every earlier line. Each call reads a
        // new address, so the first and last lines show exactly which calls were kept.
        adapter->ReadMemory(&read, 4 * call, 4, 1);
    }
    const std::vector<std::string> lines = AccessLogLines(kName);
    ASSERT_EQ(lines.size(), kAccessLogLines);
    // Taken while the log is full, so the next call leaves the number of lines unchanged. The tail
    // still has to report that one call. The copy in lines was made earlier, so the checks on it
    // below are not affected.
    const AccessLogTail tail(kName);
    adapter->ReadMemory(&read, 0, 4, 1);
    EXPECT_EQ(tail.Lines(), std::vector<std::string>{"ReadMemory page=1 address=0x0 length=4 data=0x0 result=0"})
        << "a tail counts the calls, not the lines kept";
    EXPECT_EQ(lines.front(), "ReadMemory page=1 address=0x0 length=4 data=0x0 result=0");
    EXPECT_EQ(lines.back(), "ReadMemory page=1 address=0x" + [] {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%zx", 4 * (kAccessLogLines - 1));
        return std::string(hex);
    }() + " length=4 data=0x0 result=0");
}

// Fails every read it sees, so a hook that survived a Reset would make the following read fail.
int FailRead(void*, uint16_t, uint64_t, uint32_t*)
{
    return 1;
}

TEST_F(SimulatedProcessor, ResetReturnsEverythingToItsDefaults)
{
    // The changes are placed to be seen by one read: the stored word at 0x10, the queued value at
    // 0x14 and the fault at 0x18 all lie in the 12 bytes read after the Reset, and the hook's
    // window covers them.
    const uint32_t values[] = {3};
    ASSERT_TRUE(Poke(kName, 0, 0x10, 1));
    ASSERT_TRUE(QueueReads(kName, 0, 0x14, values, 1));
    ASSERT_TRUE(SetRegister(kName, "B", 2));
    ASSERT_TRUE(SetProcessorInfo(kName, 5, 6, "renamed"));
    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeature64BitFace, false));
    ASSERT_TRUE(SetFeature(kName, kEmuTgtLinkFeatureClosedRegisterSet, true));
    ASSERT_TRUE(InjectFault(kName, kEmuTgtLinkFaultAddress, 0x18, nullptr, 1));
    ASSERT_GT(AddHook(kName, 0, 0, 0xFF, FailRead, nullptr, nullptr), 0);
    ASSERT_TRUE(SetDebugPort(kName, kName));
    ASSERT_TRUE(adapter->GetState());

    ASSERT_TRUE(Reset(kName));
    EXPECT_STREQ(AccessLog(kName), "");
    uint32_t read[3] = {9, 9, 9};
    ASSERT_EQ(adapter->ReadMemory(read, 0x10, 12, 0), 0);
    EXPECT_THAT(read, ElementsAre(0u, 0u, 0u)) << "memory, queued reads, faults and hooks are gone";
    // B had taken id 1 before the Reset, so A getting 1 shows that the ids were given up. A lookup
    // of a new name would fail if the set were still closed.
    EXPECT_EQ(RegisterId("A"), 1u) << "ids count from 1 again, in an open register set";
    EXPECT_NE(adapter->GetInterface(Qx::Kel::Lumen::kAdapterExt64Interface), nullptr);
    ProcessorInfo* info = nullptr;
    ASSERT_EQ(adapter->GetProcessorInfo(&info), 0);
    EXPECT_EQ(info->GetNumber(), 0u);
    EXPECT_EQ(adapter->GetDebugPortAdapter(), nullptr);
    EXPECT_TRUE(adapter->GetState()) << "the state stays";
}

// Uses no fixture, so nothing is simulated here. Apart from the name, the arguments are mostly
// ones the controls accept elsewhere, which ties the failures to the unknown processor.
TEST(SimulatedProcessorControls, AnswerFailureForAProcessorThatIsNotSimulated)
{
    const char* unknown = "Board/Unknown";
    uint32_t word = 0;
    uint64_t value = 0;
    EXPECT_FALSE(SetProcessorInfo(unknown, 0, 0, nullptr));
    EXPECT_FALSE(SetDebugPort(unknown, nullptr));
    EXPECT_FALSE(SetFeature(unknown, kEmuTgtLinkFeature64BitFace, true));
    EXPECT_FALSE(AddThumbRange(unknown, 0, 1));
    EXPECT_FALSE(Poke(unknown, 0, 0, 1));
    EXPECT_FALSE(Peek(unknown, 0, 0, &word));
    EXPECT_FALSE(SetRegister(unknown, "R0", 1));
    EXPECT_FALSE(GetRegister(unknown, "R0", &value));
    EXPECT_FALSE(InjectFault(unknown, kEmuTgtLinkFaultAddress, 0, nullptr, 1));
    EXPECT_FALSE(QueueReads(unknown, 0, 0, &word, 1));
    // The controls that answer a hook id report failure as -1, not as false.
    EXPECT_EQ(AddHook(unknown, 0, 0, 1, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(AddRegisterHook(unknown, "R0", nullptr, nullptr, nullptr), -1);
    EXPECT_FALSE(RemoveHook(unknown, 1));
    // Null means there is no such processor; a simulated one whose log is empty answers an empty
    // string.
    EXPECT_EQ(AccessLog(unknown), nullptr);
    EXPECT_FALSE(Reset(unknown));
    EXPECT_FALSE(Reset(nullptr));
}

}  // namespace
