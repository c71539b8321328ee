// The Arm CPU rows, and the decoder's set-up around them: the instruction-set
// information library a low-power DSP row names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "arm_decoder_fixture.h"
#include "arm_test_library.h"
#include "host_cpu_ids.h"
#include "q1xinstr_testing.h"
#include "qx_testing/scoped_environment.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;
using ::testing::ElementsAre;
using ArmDecoderTesting::ArmDecoderSetup;

// The fields a row sets, for comparison in one go.
struct Row {
    // These three sizes are in bytes, whereas the optional columns below give theirs in bits.
    std::uint32_t addressBytes;
    std::uint32_t programDataBytes;
    std::uint32_t dataBytes;
    bool dataTrace;
    bool loadAddress;
    bool reversed;
    std::string isaLibrary;  // empty: none
    bool accessTypes;
    OptionalColumn stall;
    OptionalColumn memory;

    // The optional columns are compared member by member. A field added to Row has to be added
    // here, in the output operator and in RowOf, or a difference in it goes unnoticed.
    bool operator==(const Row& other) const
    {
        return addressBytes == other.addressBytes && programDataBytes == other.programDataBytes &&
               dataBytes == other.dataBytes && dataTrace == other.dataTrace && loadAddress == other.loadAddress &&
               reversed == other.reversed && isaLibrary == other.isaLibrary && accessTypes == other.accessTypes &&
               stall.present == other.stall.present && stall.bitSize == other.stall.bitSize &&
               memory.present == other.memory.present && memory.bitSize == other.memory.bitSize;
    }
};

// Lets a failed comparison print both rows in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.addressBytes << "/" << row.programDataBytes << "/" << row.dataBytes << " data "
               << row.dataTrace << " load " << row.loadAddress << " reversed " << row.reversed << " isa '"
               << row.isaLibrary << "' types " << row.accessTypes << " stall " << row.stall.present << ":"
               << row.stall.bitSize << " memory " << row.memory.present << ":" << row.memory.bitSize;
}

// The values are matched to the fields of Row by position, so the order here has to follow the
// declaration; two sizes swapped would still compile.
Row RowOf(const CpuInfo& info)
{
    // Row keeps only the library name, so the separate "present" flag is checked here against it.
    EXPECT_EQ(info.isaLibraryPresent, !info.isaLibraryName.empty());
    return {info.addressSize,       info.dataBusSize,         info.memoryValueSize,  info.dataTracePresent,
            info.loadAddressTraced, info.programDataReversed, info.isaLibraryName,   info.readWriteTypePresent,
            info.stallCycleData,    info.memoryCacheEvent};
}

// Everything a row never sets stays as a new record has it.
void ExpectUntouched(const CpuInfo& info)
{
    // These columns belong to other kinds of CPU. A row that set one of them would add a column no
    // Arm trace fills.
    for (const OptionalColumn& column : {info.targetState, info.externalEvent, info.predicateInformation,
                                         info.streamingEngineEvent}) {
        EXPECT_FALSE(column.present);
        EXPECT_EQ(column.bitSize, 0u);
    }
    for (std::uint32_t size : info.accessSizes) {
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(info.Decoder_Type, 0);
    EXPECT_EQ(info.chipIdLookup, nullptr);
    EXPECT_TRUE(info.textProperties.empty());
    EXPECT_TRUE(info.cpuName.empty());
}

// The values follow the order of Row: address, program data and data bytes, data trace, load
// address, reversed, library, access types, stall and memory columns.
const Row kArmDataTrace{4, 4, 8, true, false, false, "", false, {}, {}};
const Row kArmWithoutDataTrace{4, 4, 0, false, false, false, "", false, {}, {}};
const Row kArm64Bit{8, 4, 8, true, false, false, "", false, {}, {}};
const Row kLowPowerDsp{3, 7, 4, false, true, true, "q1xinstr.dll", false, {}, {}};
// The memory column is present with a width of 0, so presence has to be read from the flag and not
// from the size.
const Row kLowPowerDspExtended{3, 19, 4, true, true, true, "q1xpinstr.dll", true, {true, 2}, {true, 0}};
// Equal to kArmDataTrace in each field, so comparing rows cannot tell a listed 32-bit core from an
// id the table does not know.
const Row kDefault{4, 4, 8, true, false, false, "", false, {}, {}};

TEST(ArmCpuTable, RowsByFamilyIdInBothTables)
{
    using Table = ArmCpuTable;
    // The DSP ids matter most here: the Cortex table has rows for them, while the Coresight table
    // gives the same ids the default row.
    const struct {
        Table table;
        std::uint32_t cpuId;
        Row row;
    } cases[] = {
        {Table::Coresight, HostCpuId::kCortexA7, kArmDataTrace},
        {Table::Cortex, HostCpuId::kCortexA8, kArmDataTrace},
        {Table::Coresight, HostCpuId::kCortexA9, kArmDataTrace},
        {Table::Cortex, HostCpuId::kCortexA15, kArmDataTrace},
        {Table::Coresight, HostCpuId::kCortexR4, kArmDataTrace},
        {Table::Cortex, HostCpuId::kCortexR5, kArmDataTrace},
        {Table::Coresight, HostCpuId::kCortexM4, kArmWithoutDataTrace},
        {Table::Cortex, HostCpuId::kCortexM4, kArmWithoutDataTrace},
        {Table::Coresight, HostCpuId::kCortexA53, kArm64Bit},
        {Table::Cortex, HostCpuId::kCortexA53, kArm64Bit},
        {Table::Cortex, 4321, kDefault},
        {Table::Coresight, 4321, kDefault},
        // Any id of the low-power DSP family reaches its row through the
        // family mapping; the SoC-specific id stands for itself.
        {Table::Cortex, HostCpuId::kLowPowerDspFamily, kLowPowerDsp},
        {Table::Cortex, HostCpuId::kLowPowerDspFamily + 42, kLowPowerDsp},
        {Table::Cortex, HostCpuId::kQ5xLowPowerOutlier, kLowPowerDsp},
        {Table::Cortex, HostCpuId::kLowPowerDspSocSpecific, kLowPowerDsp},
        {Table::Cortex, HostCpuId::kLowPowerDspExtendedFamily + 7, kLowPowerDspExtended},
        {Table::Coresight, HostCpuId::kLowPowerDspFamily, kDefault},
        {Table::Coresight, HostCpuId::kLowPowerDspSocSpecific, kDefault},
        {Table::Coresight, HostCpuId::kLowPowerDspExtendedFamily, kDefault},
        {Table::Cortex, HostCpuId::kQ8xFamily, kDefault},
    };
    for (const auto& test : cases) {
        // FillArmCpuRow is given the mapped id, which is how kLowPowerDspFamily + 42 reaches the
        // family's row.
        const std::uint32_t familyId = CpuInfo::GetFamilyId(test.cpuId);
        CpuInfo info;
        FillArmCpuRow(info, familyId, 3, test.table);
        const bool cortex = test.table == Table::Cortex;
        EXPECT_EQ(RowOf(info), test.row) << test.cpuId << (cortex ? " cortex" : " coresight");
        // The record keeps the family id and not the id the CPU was given with; the revision
        // passed in above arrives unchanged.
        EXPECT_EQ(info.cpuId, familyId);
        EXPECT_EQ(info.siliconRevision, 3u);
        ExpectUntouched(info);
    }
    // The mapping leaves this id alone, so the row found for it above does not come by way of the
    // low-power DSP family.
    EXPECT_EQ(CpuInfo::GetFamilyId(HostCpuId::kLowPowerDspSocSpecific), HostCpuId::kLowPowerDspSocSpecific);
}

// One of the stand-ins' test controls, bound from the library by name.
template <typename Function>
Function Control(const char* library, const char* name)
{
    // The handles are static so that the libraries stay loaded and the function pointers returned
    // stay valid after this call. As this is a template, each function type has its own pair of
    // handles: slot 0 for q1xinstr, slot 1 for the other library.
    static QX_KEL::uDll keep[2];
    QX_KEL::uDll& dll = keep[std::string(library) == "q1xinstr" ? 0 : 1];
    if (!dll.FindAndLoad(library)) {
        ADD_FAILURE() << library << " does not load";
        return nullptr;
    }
    return dll.GetFunction<Function>(name);
}

// Reads the record of the last Initialize call and clears it, so a call is reported once. A later
// result with `called` false then means that no set-up has reached the library since.
Q1xInstrTesting::InitializeCall LastInitialize(const char* library)
{
    const auto last = Control<Q1xInstrTesting::LastInitializeFunction>(library, Q1xInstrTesting::kLastInitialize);
    Q1xInstrTesting::InitializeCall call = *last();
    *last() = {};
    return call;
}

// Counts the library's objects that exist now. The tests use it to see that the decoder deletes
// its object on a new set-up and on destruction.
int LiveObjects(const char* library)
{
    return Control<Q1xInstrTesting::LiveObjectsFunction>(library, Q1xInstrTesting::kLiveObjects)();
}

TEST_F(ArmDecoderSetup, ALowPowerDspRowLoadsAndInitialisesItsLibrary)
{
    // An id one above the family's is used so that the check on familyId below shows the mapping
    // at work.
    Configure(HostCpuId::kLowPowerDspFamily + 1);
    const Q1xInstrTesting::InitializeCall call = LastInitialize("q1xinstr");
    EXPECT_TRUE(call.called);
    EXPECT_EQ(call.familyId, HostCpuId::kLowPowerDspFamily);
    EXPECT_EQ(call.siliconRevision, 5u);
    EXPECT_EQ(call.programData, ProgramData());
    EXPECT_EQ(LiveObjects("q1xinstr"), 1);
    // The widths are the row's bytes times 8, so 7 bytes of program data show as 56 bits.
    EXPECT_THAT(ColumnNames(), ElementsAre("Program Address/24", "Load Address/24", "Program Data/56", "Cycles/64",
                                           "Trace Status/64", "Trace Status Flag/1", "Global Time Stamp/64"));

    // The SoC-specific id reaches the same row; the extended family loads
    // the other library and shows its access types and optional columns.
    decoder_ = std::make_unique<Main>();
    // Replacing the decoder destroys the old one, and its library object has to go with it.
    EXPECT_EQ(LiveObjects("q1xinstr"), 0);
    Configure(HostCpuId::kLowPowerDspSocSpecific);
    // The library is told the SoC-specific id itself, although the row is the same as the
    // family's.
    EXPECT_EQ(LastInitialize("q1xinstr").familyId, HostCpuId::kLowPowerDspSocSpecific);

    // This set-up runs on the same decoder, which has to let go of the first library's object
    // before it works with the second library.
    Configure(HostCpuId::kLowPowerDspExtendedFamily);
    EXPECT_EQ(LiveObjects("q1xinstr"), 0) << "a new set-up deletes the old object";
    EXPECT_EQ(LastInitialize("q1xpinstr").familyId, HostCpuId::kLowPowerDspExtendedFamily);
    EXPECT_THAT(ColumnNames(),
                ElementsAre("Program Address/24", "Load Address/24", "Program Data/152", "Read Address/24",
                            "Read Data/32", "Read Type/4", "Read Size (In Bits)/8", "Write Address/24",
                            "Write Data/32", "Write Type/4", "Write Size (In Bits)/8", "Cycles/64",
                            "Stall Cycle Data/2", "Memory/Cache Event/0", "Trace Status/64", "Stall Event Names/1024",
                            "Memory Event Names/1024", "Trace Status Flag/1", "Global Time Stamp/64"));
    // The library renders the access types of the type columns.
    decoder_->AddColumn(5, true);
    // Columns 5 and 9 are Read Type and Write Type in the list above. They become added positions
    // 0 and 1, which is how GetValueText addresses them below.
    decoder_->AddColumn(9, true);
    const struct {
        int added;
        std::uint8_t type;
        const char* text;
    } types[] = {{0, 1, "Stack read"}, {1, 1, "Stack write"}, {1, 2, "Peripheral write"}, {0, 9, "???"}};
    for (const auto& type : types) {
        std::string text;
        decoder_->GetValueText(type.added, &type.type, text);
        EXPECT_EQ(text, type.text) << type.added << " " << int{type.type};
    }
    // The decoder is destroyed within the test so that the count can be checked afterwards.
    decoder_.reset();
    EXPECT_EQ(LiveObjects("q1xpinstr"), 0);
}

// Goes from the row with the most columns to one with few, so that a leftover load address, access
// type or event column would show up in the list.
TEST_F(ArmDecoderSetup, ASecondSetUpAfterAnotherRowKeepsNothingOfIt)
{
    Configure(HostCpuId::kLowPowerDspExtendedFamily);
    Configure(HostCpuId::kCortexM4);
    EXPECT_THAT(ColumnNames(), ElementsAre("Program Address/32", "Program Data/32", "Cycles/64", "Trace Status/64",
                                           "Trace Status Flag/1", "Global Time Stamp/64"));
    // The Cortex-M4 row names no library, so the object of the earlier row must be gone and not
    // merely unused.
    EXPECT_EQ(LiveObjects("q1xpinstr"), 0);
    // The Coresight table gives the low-power DSP the default row and loads
    // no library.
    ArmDecoderTesting::TestCpuTable() = ArmCpuTable::Coresight;
    // The table is switched before this call because the row is chosen during set-up. The same id
    // that gives 24-bit addresses from the Cortex table now gives the 32-bit default columns.
    Configure(HostCpuId::kLowPowerDspFamily);
    EXPECT_FALSE(LastInitialize("q1xinstr").called);
    EXPECT_THAT(ColumnNames(), ElementsAre("Program Address/32", "Program Data/32", "Read Address/32",
                                           "Read Data/64", "Read Size (In Bits)/8", "Write Address/32",
                                           "Write Data/64", "Write Size (In Bits)/8", "Cycles/64", "Trace Status/64",
                                           "Trace Status Flag/1", "Global Time Stamp/64"));
}

TEST_F(ArmDecoderSetup, AnUnusableLibraryRaisesError6BeforeAnySampleManager)
{
    // Makes the library load normally but refuse to create its object, the first of two ways in
    // which it can be unusable.
    const auto refuse = Control<Q1xInstrTesting::RefuseCreateFunction>("q1xinstr", Q1xInstrTesting::kRefuseCreate);
    refuse(true);
    EXPECT_EQ(Raised([&] { Configure(HostCpuId::kLowPowerDspFamily); }), "Trace Decoder: Could not use Isa dll.");
    // The switch lives in the library and not in the decoder, so it has to be turned back for
    // later set-ups.
    refuse(false);
    // The library is settled before any sample manager is made, so a failure leaves none behind.
    EXPECT_THAT(journal_.Lines(), ::testing::Not(::testing::Contains("CreateSampleManager")));
    // Without an object there is nothing to initialise, so the set-up must have stopped at the
    // refusal.
    EXPECT_FALSE(LastInitialize("q1xinstr").called);

    // Emptied so that the check below sees only what the second failure leaves.
    journal_.Clear();
    QxTesting::ScopedEnvironment environment;
    // Now the library does not load at all, the second way to fail. It has to raise the same
    // message as the refusal.
    environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "q1xpinstr");
    decoder_ = std::make_unique<Main>();
    EXPECT_EQ(Raised([&] { Configure(HostCpuId::kLowPowerDspExtendedFamily); }),
              "Trace Decoder: Could not use Isa dll.");
    // The first line is printed only on failure, when the list has at least one, so front() is not
    // reached on an empty list.
    EXPECT_TRUE(journal_.Lines().empty()) << journal_.Lines().front();
    // After the failed set-up the decoder behaves as one that was never configured: preprocessing
    // reports the missing manager.
    EXPECT_EQ(Raised([&] { decoder_->PreprocessTraceData(); }),
              "Trace Decoder: No trace device configuration manager has been set.");
}

}  // namespace
