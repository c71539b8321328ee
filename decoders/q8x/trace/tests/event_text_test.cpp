// The one-line text forms of the events.
#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "trace_events.h"

namespace {

using namespace q8x;

std::string Text(const TraceEvent_t& event)
{
    std::ostringstream out;
    event.Print(out);
    return out.str();
}

std::array<uint8_t, kEngineTemplateBytes> CountingTemplate()
{
    std::array<uint8_t, kEngineTemplateBytes> bytes{};
    for (uint32_t i = 0; i < kEngineTemplateBytes; ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    return bytes;
}

PcEventCpuAsic_t PcAsic(uint64_t value, uint8_t hasContext, uint32_t context, uint8_t hasVmid, uint8_t vmid,
                        uint8_t hasMode, uint32_t mode)
{
    return PcEventCpuAsic_t(0, 0, 0, value, hasContext, context, hasVmid, vmid, hasMode, mode);
}

MemRefEventData_t Data(uint8_t error, uint8_t load, uint8_t unit, uint8_t port, uint8_t level, uint32_t size,
                       uint32_t count, uint64_t commandIndex, uint64_t data)
{
    return MemRefEventData_t(0, 0, 0, error, load, unit, port, level, size, count, commandIndex, data);
}

TEST(TraceEventText, EachClassWritesItsLine)
{
    const struct {
        std::shared_ptr<TraceEvent_t> event;
        std::string line;
    } cases[] = {
        {std::make_shared<StartEvent_t>(1, 2, 3), "Start of trace data\n"},
        {std::make_shared<EndEvent_t>(), "End of trace data\n"},
        {std::make_shared<PageEvent_t>(1, 2, 3), "End of trace data page\n"},
        {std::make_shared<DataLossEvent_t>(1, 2, 3), "Loss of trace data detected or reported\n"},
        {std::make_shared<DataErrorEvent_t>(1, 2, 3), ""},
        {std::make_shared<TraceEvent_t>(0, 1, 2, 3), ""},
        {std::make_shared<BranchEventBits_t>(0, 0, 0, 0x0A), "Relative Branch|BITS=0x0a\n"},
        {std::make_shared<BranchEventGap_t>(0, 0, 0, kGapDataError), "PC Trace Gap(Error in trace data)\n"},
        {std::make_shared<PcEventGap_t>(0, 0, 0, kGapSyncLoss), "PC Trace Gap(Loss of trace sync)\n"},
        {std::make_shared<PcEventGap_t>(0, 0, 0, kGapUnspecified), "PC Trace Gap\n"},
        {std::make_shared<PcEventGap_t>(0, 0, 0, 9), "PC Trace Gap\n"},
        {std::make_shared<PcEventBranchAddr_t>(0, 0, 0, 0x1ABC), "Register Branch Address|PC=0x1abc\n"},
        {std::make_shared<PcEventCpuAsic_t>(PcAsic(0, 0, 0, 0, 0, 0, 0)), "CPU and ASIC Trace|ADDR=E+0\n"},
        {std::make_shared<PcEventCpuAsic_t>(PcAsic(12, 1, 0xBEEF, 1, 5, 1, 3)),
         "CPU and ASIC Trace|ADDR=E+12|CNTX=0x0000beef|VM=0x05|Mode=Root supervisor mode\n"},
        {std::make_shared<PcEventCpuAsic_t>(PcAsic(12, 0, 0xBEEF, 0, 5, 1, 6)),
         "CPU and ASIC Trace|ADDR=E+12|Mode=Reserved\n"},
        {std::make_shared<MemRefEventAsic_t>(0, 0, 0, 0x8000, 1, 1, 0, 0, 0, 0),
         "CPU and ASIC Trace0x8000|CNTX=0x00000001\n"},
        {std::make_shared<PcEventException_t>(0, 0, 0, 3, 1, 0x2000), "Exception Occured|MOD=1|PC=E+3|DEST=0x2000\n"},
        {std::make_shared<PcEventException_t>(0, 0, 0, 3, 0, 0x2000), "Exception Occured|MOD=0|PC=E+3|DEST=0x2000\n"},
        {std::make_shared<PcEventSync_t>(0, 0, 0, PcEventSync_t::kPcStreamOn, 7,
                                         PcEventSync_t::kNormal | PcEventSync_t::kTrigger, 1, kAddressAbsolute,
                                         0x400, 1, 0, 1, 0x1F),
         "PC Sync Point|ID=7|PC=0x400|PCSTR=on|TSTR=off|Normal|Trigger|Broadcast|VBR=1|VTM=0|GTS=0x1f\n"},
        {std::make_shared<PcEventSync_t>(0, 0, 0, PcEventSync_t::kTimingStreamOn, 12, 0xFF, 0, kAddressEventOffset,
                                         5, 0, 1, 0, 0x1F),
         "PC Sync Point|ID=12|PC=E+5|PCSTR=off|TSTR=on|Normal|Periodic|Trigger|ExitReset|EnterReset|Restarted|"
         "Halted|Secure|VBR=0|VTM=1\n"},
        {std::make_shared<PcEventSync_t>(0, 0, 0, 3, 1, 0, 0, kAddressNone, 5, 0, 0, 0, 0),
         "PC Sync Point|ID=1|PC=NONE|PCSTR=on|TSTR=on|VBR=0|VTM=0\n"},
        {std::make_shared<MemRefEventSync_t>(0, 0, 0, 200), "Memory Reference Sync Point|ID=200\n"},
        {std::make_shared<MemRefEventPeriodicSync_t>(0, 0, 0), "Periodic Data Sync\n"},
        {std::make_shared<MemRefEventGap_t>(0, 0, 0, kGapDataLoss, 3, 4),
         "Memory Reference Trace Gap(Loss of trace data)|LDR=3|STR=4\n"},
        {std::make_shared<MemRefEventGap_t>(0, 0, 0, kGapNone, 0, 0), "Memory Reference Trace Gap(None)|LDR=0|STR=0\n"},
        {std::make_shared<MemRefEventCommand_t>(0, 0, 0, 1, 1, 27, kPortD2, kAddressAbsolute, 0x1000,
                                                kAddressAbsolute, 0xFEED, 16, 1, 0x99),
         "Memory Reference Load Command|DBG|ACC=D2|LDR=3|PC=0x1000|MEM=0xfeed|SZ=16|GTS=0x99\n"},
        {std::make_shared<MemRefEventCommand_t>(0, 0, 0, 0, 0, 2, kPortD1, kAddressEventOffset, 4, kAddressNone, 0,
                                                0, 0, 0x99),
         "Memory Reference Store Command|ACC=D1|LDR=2|PC=E+4|MEM=NONE|SZ=0\n"},
        {std::make_shared<MemRefEventData_t>(Data(0, 1, 21, kPortD1, 4, 8, 8, 42, 0xDEAD)),
         "Memory Reference  Load Data|ACC=D1|LDR=5|DAS=L2 Cache|SZ=8|CNT=8|DATA=(0xdead)|LCI=[42]\n"},
        {std::make_shared<MemRefEventData_t>(Data(1, 0, 9, kPortD2, 4, 4, 2, kNoCommandIndex, 0)),
         "Memory Reference  Store Data|ACC=D2|LDR=1|DAS=|SZ=4|CNT=2|DATA=ERR|LCI=[MISSING]\n"},
        {std::make_shared<MemRefEventData_t>(Data(0, 1, 0, kPortD1, kNoMemoryLevel, 8, 0, 3, 0)),
         "Memory Reference  Load Data|ACC=D1|LDR=0|DAS=???|SZ=8|CNT=0|DATA=(0x0)|LCI=[3]\n"},
        {std::make_shared<MemRefEventDelivery_t>(0, 0, 0, 0, 1, kPortD1, kAddressAbsolute, 0x10, kAddressAbsolute,
                                                 0x20, 4, 0xAB, 0, 0),
         "Memory Reference|Store|PC=0x10|MEM=0x20|DBG|ACC=D1|SZ=4|DATA=(0xab)\n"},
        {std::make_shared<MemRefEventDelivery_t>(0, 0, 0, 1, 0, kPortD2, kAddressEventOffset, 6, kAddressNone, 0,
                                                 8, 0x1234, 1, 0xC0),
         "Memory Reference|Load|PC=E+6|MEM=NONE|ACC=D2|SZ=8|DATA=(0x1234)|GTS=0xc0\n"},
        {std::make_shared<MemRefEventStrOpen_t>(0, 0, 0, 0x3000, kAddressEventOffset, 7, CountingTemplate()),
         "STROPEN Buffer |START=0x3000|PC=0x7|DATA=(00010203...3c3d3e3f)\n"},
        {std::make_shared<MemRefEventStrRstr_t>(0, 0, 0, 0x3000, kAddressNone, 7, CountingTemplate()),
         "STRRSTR Buffer |START=0x3000|DATA=(00010203...3c3d3e3f)\n"},
        {std::make_shared<TimingEventSync_t>(0, 0, 0, 9), "Timing Sync Point|ID=9\n"},
        {std::make_shared<TimingEventBits_t>(0, 0, 0, 0x05), "Standard Timing Packet|BITS=0x05\n"},
        {std::make_shared<TimingEventCompressed_t>(0, 0, 0, 1, 3, 5, 2),
         "Compressed Timing Packet|ONE=3|ZERO=2|SVAL=1|RPT=2\n"},
        {std::make_shared<TimingEventCompressed_t>(0, 0, 0, 0, 3, 5, 2),
         "Compressed Timing Packet|ONE=2|ZERO=3|SVAL=0|RPT=2\n"},
        {std::make_shared<TimingEventGap_t>(0, 0, 0, kGapNone), "Timing Gap(None)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(*c.event), c.line);
    }
}

TEST(TraceEventText, MemoryLevelsAndProcessorModesHaveTheirTexts)
{
    const char* const levels[] = {
        "Cpu Register",     "L1P and L1D Cache", "L1P Cache",     "L1D Cache",
        "L2 Cache",         "Coherent Snoop By L2 Controller",    "L1D Memory",
        "L2 Memory",        "L3 Cache",          "Coherent Snoop By L3 Controller",
        "Shared L2 Ram",    "Long Distance Port", "External To PSMX", "???", "???",
    };
    for (std::size_t level = 0; level < std::size(levels); ++level) {
        const auto shown = static_cast<uint8_t>(level + 1 == std::size(levels) ? 255 : level);
        EXPECT_EQ(Text(Data(0, 1, 0, kPortD1, shown, 8, 8, 0, 0)),
                  std::string("Memory Reference  Load Data|ACC=D1|LDR=0|DAS=") + levels[level] +
                      "|SZ=8|CNT=8|DATA=(0x0)|LCI=[0]\n");
    }
    const char* const modes[] = {
        "Non-root user mode", "Non-root supervisor mode", "Root user mode", "Root supervisor mode",
        "Secure user mode",   "Secure supervisor mode",   "Reserved",
    };
    for (uint32_t mode = 0; mode < std::size(modes); ++mode) {
        EXPECT_EQ(Text(PcAsic(0, 0, 0, 0, 0, 1, mode)),
                  std::string("CPU and ASIC Trace|ADDR=E+0|Mode=") + modes[mode] + "\n");
    }
}

TEST(TraceEventText, TheBaseAndFillAFormSetsStayOnTheStream)
{
    std::ostringstream out;
    PcEventBranchAddr_t(0, 0, 0, 0x40).Print(out);
    // A PC sync's id and an event offset take the base the stream is in.
    PcEventSync_t(0, 0, 0, 1, 26, 0, 0, kAddressEventOffset, 26, 0, 0, 1, 0x30).Print(out);
    PcAsic(255, 0, 0, 0, 0, 0, 0).Print(out);
    EXPECT_EQ(out.str(),
              "Register Branch Address|PC=0x40\n"
              "PC Sync Point|ID=1a|PC=E+1a|PCSTR=on|TSTR=off|VBR=0|VTM=0|GTS=0x30\n"
              "CPU and ASIC Trace|ADDR=E+ff\n");

    std::ostringstream fill;
    TimingEventBits_t(0, 0, 0, 0x05).Print(fill);
    EXPECT_EQ(fill.fill(), '0');
    EXPECT_EQ(fill.flags() & std::ios::basefield, std::ios::hex);
    fill << std::setw(3) << 1;
    EXPECT_EQ(fill.str(), "Standard Timing Packet|BITS=0x05\n001");
}

}  // namespace
