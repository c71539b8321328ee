// Hardware-source packets to rows: every packet kind by its header byte (the
// header bytes are those of the ITM/DWT packet layouts), the comparator
// bases and the combined-data CPU, and the exception names of the device
// description.
#include <map>
#include <optional>

#include "watch_event_fixture.h"

namespace WatchEventTests {
namespace {

// Gives the unit single packets, each a header and a payload, and compares the rows that come out,
// written as text, with the expected ones. A table covers the packet kinds; the tests after it
// cover when a setting is read and which exception names the unit remembers. Some settings are
// read when the manager is handed over and others while a packet is decoded, so the order of
// setting a property, handing over the manager and decoding matters here.
struct PacketCase {
    const char* what;
    std::uint32_t header;
    std::uint32_t payload;
    std::map<std::string, std::uint32_t> numbers;  // integer properties
    // The whole output in order. A packet without rows is expected as the single text "no row",
    // not as an empty list.
    std::vector<std::string> rows;
};

// A row is column:value pairs joined by |: 2 is the description, 3 the value, 5 the event name, 6
// the value kind, 7 the access size. Header 0x9D is 1001 1101 in binary: the bits of 0x84 make it
// a data value, 0x08 a write, (0x9D >> 4) & 3 gives comparator 1, and the low bits 01 give one
// byte.
const PacketCase kPacketCases[] = {
    {"counter overflow: bit 0x02 before 0x04", 0x05, 0x06, {},
     {"0:ITM|2:Receive an event as DWT_EXCCNT overflow Occured|4:DWT|5:Exception Counter Overflowed|6:Event"}},
    {"counter overflow: the cycle counter", 0x05, 0x20, {},
     {"0:ITM|2:Receive an event as the POSTCNT counter triggered (count ==0)|4:DWT|5:Cycle Counter Overflowed|"
      "6:Event"}},
    {"counter overflow without a counter bit", 0x05, 0x00, {}, {"no row"}},
    {"counter overflow with only an unknown bit", 0x05, 0x40, {}, {"no row"}},
    {"exception entry, named from the exception map", 0x0E, 0x1010, {},
     {"0:ITM|2:IRQ0|3:0x10|4:DWT|5:Entry to Exception|6:Address"}},
    {"exception function 0: number 0", 0x0E, 0x0010, {}, {"0:ITM|3:0x0|4:DWT|5:Invalid Exception|6:Address"}},
    {"exception exit without a name", 0x0E, 0x2003, {}, {"0:ITM|3:0x3|4:DWT|5:Exit from Exception|6:Address"}},
    {"exception return", 0x0E, 0x3010, {}, {"0:ITM|2:IRQ0|3:0x10|4:DWT|5:Return to Exception|6:Address"}},
    {"PC sample", 0x17, 0x08001234, {}, {"0:ITM|3:0x8001234|4:DWT|5:PC Sample|6:Address"}},
    {"sleep", 0x15, 0, {}, {"0:ITM|4:DWT|5:Core is in sleep|6:Event"}},
    {"data value, write, comparator 1, one byte", 0x9D, 0x5A, {},
     {"0:ITM|2:Data value|3:0x5a|4:DWT|5:Data_WP:Write:Comp1|6:Value|7:0x1"}},
    {"data value, size code 3 is four bytes", 0x9F, 0x12345678, {},
     {"0:ITM|2:Data value|3:0x12345678|4:DWT|5:Data_WP:Write:Comp1|6:Value|7:0x4"}},
    {"data value, read", 0x95, 0x5A, {}, {"0:ITM|2:Data value|3:0x5a|4:DWT|5:Data_WP:Read:Comp1|6:Value|7:0x1"}},
    {"data value, comparator 3, two bytes", 0xB6, 0xBEEF, {},
     {"0:ITM|2:Data value|3:0xbeef|4:DWT|5:Data_WP:Read:Comp3|6:Value|7:0x2"}},
    {"data PC", 0x47, 0x08000100, {},
     {"0:ITM|2:PC associated with Data Watch Point configured by Comparator|3:0x8000100|4:DWT|5:Data_WP PC:Comp0|"
      "6:Address"}},
    {"address offset over the comparator's base", 0x4E, 0x40, {{"WP0 Comp", 0x30005}},
     {"0:ITM|2:Value|3:0x30040|4:DWT|5:Data_WP Address Offset:Comp0|6:Address"}},
    {"address offset without a base", 0x4E, 0x40, {},
     {"0:ITM|2:Offset value|3:0x40|4:DWT|5:Data_WP Address Offset:Comp0|6:Address"}},
    {"address offset, comparator 2's base", 0x6E, 0x40, {{"WP0 Comp", 0x10000}, {"WP2 Comp", 0x20000}},
     {"0:ITM|2:Value|3:0x20040|4:DWT|5:Data_WP Address Offset:Comp2|6:Address"}},
    {"the combined-data setting names another CPU", 0x9D, 0x5A,
     {{"WP1 Comp", 0x30005}, {"ITM_Combined_Data_CpuId", kCpuId + 1}},
     {"0:ITM|2:Data value|3:0x5a|4:DWT|5:Data_WP:Write:Comp1|6:Value|7:0x1"}},
    {"the combined-data CPU: the address row, then the value row", 0x9D, 0x5A,
     {{"WP1 Comp", 0x30005}, {"ITM_Combined_Data_CpuId", kCpuId}},
     {"0:ITM|2:Value|3:0x30005|4:DWT|5:Data_WP Address Offset:Comp1|6:Address",
      "0:ITM|2:Data value|3:0x5a|4:DWT|5:Data_WP:Write:Comp1|6:Value|7:0x1"}},
    {"the combined-data CPU: the base whole, as the address", 0x4E, 0x40,
     {{"WP0 Comp", 0x30005}, {"ITM_Combined_Data_CpuId", kCpuId}},
     {"0:ITM|2:Value|3:0x30005|4:DWT|5:Data_WP Address Offset:Comp0|6:Address"}},
    {"a header of no packet kind", 0x80, 0x1234, {}, {"no row"}},
    {"header 0", 0x00, 0, {}, {"no row"}},
};

TEST_F(WatchEventUnit, EachPacketKindGivesItsRows)
{
    for (const PacketCase& packet : kPacketCases) {
        SCOPED_TRACE(packet.what);
        // A new manager for each case keeps the comparator bases of one case out of the next. The
        // unit stays the same, so the name found for payload 0x1010 serves 0x3010 too.
        DecoderTesting::MapConfigManager manager;
        manager.SetCpu(kCpuId, 1, kCpu);
        for (const auto& [key, value] : packet.numbers) {
            manager.SetTraceProperty(key, Number(value));
        }
        // Comes after the properties are in: the combined-data CPU is read during this call and
        // not again while packets are decoded.
        unit_->SetDeviceConfigManager(&manager);
        EXPECT_EQ(Rows(Packet(packet.header, packet.payload)), packet.rows);
    }
}

TEST_F(WatchEventUnit, TheCombinedDataSettingIsReadWhenTheManagerIsSet)
{
    // The unit already has this manager, so the new property stays unseen until the manager is
    // handed over again.
    manager_.SetTraceProperty("ITM_Combined_Data_CpuId", Number(kCpuId));
    EXPECT_EQ(Rows(Packet(0x9D, 0x5A)).size(), 1u) << "set after the manager";
    unit_->SetDeviceConfigManager(&manager_);
    EXPECT_EQ(Rows(Packet(0x9D, 0x5A)).size(), 2u);
}

TEST_F(WatchEventUnit, WithoutAManagerCpu0HasNoBasesAndTheDefaultExceptionMap)
{
    // A new unit that gets only the lookup object: its manager stays null and its CPU id 0. An
    // unset combined-data CPU must not count as CPU 0, or the offset 0x40 would be lost from the
    // row.
    unit_ = library_.Create();
    unit_->SetChipIdLookup(&database_);
    EXPECT_EQ(Rows(Packet(0x4E, 0x40)),
              std::vector<std::string>{"0:ITM|2:Offset value|3:0x40|4:DWT|5:Data_WP Address Offset:Comp0|6:Address"});
    // The CPU name is empty: no device entry, so no name.
    EXPECT_EQ(Rows(Packet(0x0E, 0x1010)),
              std::vector<std::string>{"0:ITM|3:0x10|4:DWT|5:Entry to Exception|6:Address"});
}

TEST_F(WatchEventUnit, TheExceptionMapSettingNamesTheModule)
{
    // Needs no second handover, because the map's name is read from the manager at each lookup. It
    // must be set before the first packet of exception 16, since a name once found is kept.
    manager_.SetText("ITM Exception Map Name", "MOD_ARMV7M3_EXCEPTIONS");
    EXPECT_EQ(Rows(Packet(0x0E, 0x1010)),
              std::vector<std::string>{"0:ITM|2:Timer|3:0x10|4:DWT|5:Entry to Exception|6:Address"});
    // Not text: the default module (a new unit, without the name found).
    DecoderTesting::MapConfigManager numberedMap;
    numberedMap.SetCpu(kCpuId, 1, kCpu);
    numberedMap.SetTraceProperty("ITM Exception Map Name", Number(3));
    unit_ = library_.Create();
    unit_->SetDeviceConfigManager(&numberedMap);
    unit_->SetChipIdLookup(&database_);
    EXPECT_EQ(Rows(Packet(0x0E, 0x2010)),
              std::vector<std::string>{"0:ITM|2:IRQ0|3:0x10|4:DWT|5:Exit from Exception|6:Address"});
}

TEST_F(WatchEventUnit, AFoundNameIsNotAskedAgainAMissingOneIs)
{
    // Entry and exit carry the same number, as 0x1010 & 0x1FF and 0x2010 & 0x1FF are both 0x10.
    // The second packet is answered from the remembered name.
    Rows(Packet(0x0E, 0x1010));
    Rows(Packet(0x0E, 0x2010));
    EXPECT_EQ(database_.Counts().findEntry, 1);
    EXPECT_EQ(database_.Counts().valueOf, 1);

    // Exception 17 has no name yet, so both packets ask the database: the one call from before and
    // these two make 3.
    Rows(Packet(0x0E, 0x1011));
    Rows(Packet(0x0E, 0x1011));
    EXPECT_EQ(database_.Counts().findEntry, 3);
    EXPECT_EQ(database_.Counts().valueOf, 3);
    // Added to the map later: found at the next packet.
    static_cast<ChipIdLookupTesting::DatabaseEntry*>(database_.FirstDevice()->FindModule("MOD_EXCEPTIONMAP"))
        ->SetValue("17", "IRQ1");
    // The map's keys are decimal texts, so exception 0x11 is found under "17".
    EXPECT_EQ(Rows(Packet(0x0E, 0x1011)),
              std::vector<std::string>{"0:ITM|2:IRQ1|3:0x11|4:DWT|5:Entry to Exception|6:Address"});
}

TEST_F(WatchEventUnit, WithoutTheDeviceOrTheObjectTheExceptionRowHasNoName)
{
    // No step below may find a name for exception 16: it would be remembered and answer the later
    // steps as well.
    const std::vector<std::string> unnamed{"0:ITM|3:0x10|4:DWT|5:Entry to Exception|6:Address"};
    DecoderTesting::MapConfigManager otherCpu;
    otherCpu.SetCpu(kCpuId, 1, "NOT_IN_THE_DATABASE");
    unit_->SetDeviceConfigManager(&otherCpu);
    EXPECT_EQ(Rows(Packet(0x0E, 0x1010)), unnamed);
    // The module name would be seen at the next packet anyway, but the CPU's name is taken over
    // only in SetDeviceConfigManager, hence the second call with the same manager.
    otherCpu.SetText("ITM Exception Map Name", "MOD_MISSING");
    otherCpu.SetCpu(kCpuId, 1, kCpu);
    unit_->SetDeviceConfigManager(&otherCpu);
    EXPECT_EQ(Rows(Packet(0x0E, 0x1010)), unnamed) << "no such module";

    unit_->SetDeviceConfigManager(&manager_);
    unit_->SetChipIdLookup(nullptr);
    EXPECT_EQ(Rows(Packet(0x0E, 0x1010)), unnamed);
}

}  // namespace
}  // namespace WatchEventTests
