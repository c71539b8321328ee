// The table sets of the microcontrollers, one row a line as the parts' data
// gives them: set A (two parts, a Cortex-M3), set B (a Cortex-M4 with a
// TPIU), set C (two parts, a Cortex-M4, each with its own exception list)
// and set D (the generic part). Built when the library loads; the tables are
// kept until the process ends, since a device the host still holds at exit
// reads them.
#include <iterator>
#include <utility>
#include <vector>

#include "brisk_ids.h"
#include "brisk_tables.h"
#include "soc_mapping_table.h"
#include "soc_table_rows.h"

namespace EvxTrace {
namespace Brisk {

namespace {

using SocCommon::ComponentRow_t;
using SocCommon::DetailRow_t;
using SocCommon::KeptTable;
using SocCommon::MakeComponentTable;
using SocCommon::MakeDetailTable;
using SocCommon::OwnedMappingTable_t;

// The component ids. The core is 6 in set A, 1 in the others.
constexpr int32_t kCoreM3Id = 6;
constexpr int32_t kCoreM4Id = 1;
constexpr int32_t kDapId = 2;
constexpr int32_t kSwoId = 3;
constexpr int32_t kTpiuId = 4;
constexpr int32_t kJtagRouterId = 5;

// The serial-wire output unit and the TPIU share one register block.
constexpr uint64_t kTraceOutputBase = 0xE0040000;

// id, {name, target type, instance, base, page, access component, spare}
constexpr ComponentRow_t kSetAComponents[] = {
    {kDapId,        {"CsDap_0",   TargetDap,        0, 0,                0, kDapId,        2}},
    {kSwoId,        {"Swo_0",     TargetSwo,        0, kTraceOutputBase, 0, kDapId,        2}},
    {kJtagRouterId, {"TapSelC",   TargetJtagRouter, 0, 0,                0, kJtagRouterId, 0}},
    {kCoreM3Id,     {"Armv7m3_0", TargetCore,       0, 0,                0, kDapId,        2}},
};
constexpr ComponentRow_t kSetBComponents[] = {
    {kCoreM4Id,     {"Armv7m4_0", TargetCore,       0, 0,                0, kDapId,        2}},
    {kDapId,        {"CsDap_0",   TargetDap,        0, 0,                0, kDapId,        2}},
    {kSwoId,        {"Swo_0",     TargetSwo,        0, kTraceOutputBase, 0, kDapId,        2}},
    {kTpiuId,       {"Tpiu_0",    TargetTpiu,       0, kTraceOutputBase, 0, kDapId,        2}},
    {kJtagRouterId, {"TapSelC",   TargetJtagRouter, 0, 0,                0, kJtagRouterId, 0}},
};
// Sets C and D.
constexpr ComponentRow_t kSetCComponents[] = {
    {kCoreM4Id,     {"Armv7m4_0", TargetCore,       0, 0,                0, kDapId,        2}},
    {kDapId,        {"CsDap_0",   TargetDap,        0, 0,                0, kDapId,        2}},
    {kSwoId,        {"Swo_0",     TargetSwo,        0, kTraceOutputBase, 0, kDapId,        2}},
};

// The core's units, the same in every set: DWT, FPB, ITM, page, access
// component.
constexpr Armv7mDetail_t CoreDetail(int32_t coreId)
{
    return {coreId, 0xE0001000, 0xE0002000, 0xE0000000, 0, kDapId};
}
constexpr DetailRow_t<Armv7mDetail_t> kCoreM3Details[] = {{kCoreM3Id, CoreDetail(kCoreM3Id)}};
constexpr DetailRow_t<Armv7mDetail_t> kCoreM4Details[] = {{kCoreM4Id, CoreDetail(kCoreM4Id)}};

// ---------------------------------------------------------------------------
// The core's characteristics

constexpr const char* kItmModule = "MOD_ITM";
// The exception map repeats its module name as its one mapping key.
constexpr const char* kExceptionModule = "MOD_EXCEPTIONMAP";

// Exceptions 1 to 15, the same in every list.
constexpr const char* kSystemExceptions[] = {
    "Reset", "NMI", "HardFault", "MemManage", "BusFault", "UsageFault", "Reserved", "Reserved",
    "Reserved", "Reserved", "SVCall", "Debug Monitor", "Reserved", "PendSV", "SysTick",
};
static_assert(std::size(kSystemExceptions) == 15, "exceptions 1 to 15");

// The interrupts from exception 16 on, as each part's data names them,
// duplicates included.
constexpr const char* kSetAInterrupts[] = {
    "GPIO Edge Detect", "I2C", "RF Core Engine 1", "AON SPI Slave", "AON RTC", "UART0 Rx/Tx", "UART1 Rx/Tx",
    "SSI0 Rx/Tx", "SSI1 Rx/Tx", "RF Core Engine 0", "RF Core Hardware", "RF Core Cmd Ack", "I2S", "Unassigned",
    "Watchdog Timer", "Timer 0A", "Timer 0B", "Timer 1A", "Timer 1B", "Timer 2A", "Timer 2B", "Timer 3A",
    "Timer 3B", "Crypto", "uDMA SW", "uDMA Error", "Flash", "SW Event 0", "AUX Comb Event", "AON Prog",
    "AON Event", "AUX Comp A", "AUX ADC", "Random Num Gen",
};
constexpr const char* kSetBInterrupts[] = {
    "AON Edge Detect", "I2C", "RF Core Engine 1", "PKA Event", "AON RTC", "UART0 Rx/Tx", "AUX SW Event 0",
    "SSI0 Rx/Tx", "SSI1 Rx/Tx", "RF Core Engine 0", "RF Core Hardware", "RF Core Cmd Ack", "I2S",
    "AUX SW Event 1", "Watchdog Timer", "Timer 0A", "Timer 0B", "Timer 1A", "Timer 1B", "Timer 2A", "Timer 2B",
    "Timer 3A", "Timer 3B", "Crypto", "uDMA SW", "uDMA Error", "Flash", "SW Event 0", "AUX Comb Event",
    "AON Prog", "Dynamic Prog", "AUX Comp A", "AUX ADC", "TRNG Event", "Comb Event", "AUX Timer 2", "UART 1",
    "Battery Monitor",
};
constexpr const char* kSetC1Interrupts[] = {
    "PSS", "CS", "PCM", "WDT", "FPU", "FLCNT", "COMP0", "COMP1", "TA0_0", "TA0_N", "TA1_0", "TA1_N", "TA2_0",
    "TA2_N", "TA3_0", "TA3_N", "EUSCIA0", "EUSCIA1", "EUSCIA2", "EUSCIA3", "EUSCIB0", "EUSCIB1", "EUSCIB2",
    "EUSCIB3", "ADC12", "T32_INT1", "T32_INT2", "T32_INTC", "AES", "RTC", "DMA_ERR", "DMA_INT3", "DMA_INT2",
    "DMA_INT1", "DMA_INT0", "PORT1", "PORT2", "PORT3", "PORT4", "PORT5", "PORT6",
};
// C1's, then one more.
constexpr const char* kSetC2ExtraInterrupts[] = {"LCD_F"};
constexpr const char* kSetDInterrupts[] = {
    "GPIOA", "GPIOB", "GPIOC", "GPIOD", "GPIOE", "UART0", "UART1", "SSI0", "I2C0", "PWM0FAULT", "PWM0GEN0",
    "PWM0GEN1", "PWM0GEN2", "QEIO", "ADC0SEQ0", "ADC0SEQ1", "ADC0SEQ2", "ADC0SEQ4", "WDTIMER", "16/32TIMER0A",
    "16/32TIMER0B", "16/32TIMER1A", "16/32TIMER1B", "16/32TIMER2A", "16/32TIMER2B", "ANALOGCOMP0",
    "ANALOGCOMP1", "ANALOGCOMP2", "SYSCONTROL", "FLASHCTRL", "GPIOF", "GPIOG", "GPIOH", "UART2", "SSI1",
    "16/32TIMER3A", "16/32TIMER3B", "I2C1", "CAN0", "CAN1", "ETH", "HIBMOD", "USB", "PWMGEN3", "DMASW",
    "DMAERROR", "ADC1SEQ0", "ADC1SEQ1", "ADC1SEQ2", "ADC1SEQ3", "EPI0", "GPIOJ", "GPIOK", "GPIOL", "SSI2",
    "SSI3", "UART3", "UART4", "UART5", "UART6", "UART7", "I2C2", "I2C3", "16/32TIMER4A", "16/32TIMER4B",
    "16/32TIMER5A", "16/32TIMER5B", "FPU", "Reserved", "Reserved", "I2C4", "I2C5", "GPIOM", "GPION", "Reserved",
    "TAMPER", "GPIOP", "GPIOP1", "GPIOP2", "GPIOP3", "GPIOP4", "GPIOP5", "GPIOP6", "GPIOP7", "GPIOQ", "GPIOQ1",
    "GPIOQ2", "GPIOQ3", "GPIOQ4", "GPIOQ5", "GPIOQ6", "GPIOQ7", "Reserved", "Reserved", "SHA/MD5", "AES", "AES",
    "Reserved", "16/32TIMER6A", "16/32TIMER6B", "16/32TIMER7A", "16/32TIMER7B", "I2C6", "I2C6", "Reserved",
    "Reserved", "Reserved", "Reserved", "Reserved", "I2C6", "I2C6",
};
static_assert(std::size(kSetAInterrupts) == 49 - 15 && std::size(kSetBInterrupts) == 53 - 15 &&
                  std::size(kSetC1Interrupts) == 56 - 15 && std::size(kSetDInterrupts) == 126 - 15,
              "the exception counts of the parts' lists");

// The core's characteristic list: the ITM decode units of masters 1 (the
// hardware events) and 2 (the software stimulus), then each exception's
// name by its number, 1 on.
template <size_t... Counts>
const TargetMappingTable_t& CoreCharacteristics(int32_t coreId, const char* const (&... interrupts)[Counts])
{
    const auto* table = new OwnedMappingTable_t([&](OwnedMappingTable_t& rows) {
        rows.Add(coreId, kItmModule, SocCommon::kMasterDecoderKey, 1, "WatchEventDecodeUnit");
        rows.Add(coreId, kItmModule, SocCommon::kMasterDecoderKey, 2, "SwStimulusDecodeUnit");
        int32_t n = 1;
        for (const char* name : kSystemExceptions) {
            rows.Add(coreId, kExceptionModule, kExceptionModule, n++, name);
        }
        auto addList = [&](const char* const* first, const char* const* last) {
            for (; first != last; ++first) {
                rows.Add(coreId, kExceptionModule, kExceptionModule, n++, *first);
            }
        };
        (addList(std::begin(interrupts), std::end(interrupts)), ...);
    });
    return table->Table();
}

const BriskTables_t& MakeTables(const ComponentTableMap_t& components, const Armv7mDetailTable_t& coreDetails,
                                int32_t coreId, const TargetMappingTable_t& characteristics,
                                std::vector<int32_t> socChildren, std::vector<int32_t> mcuChildren)
{
    return KeptTable(BriskTables_t{&components, &coreDetails, &KeptTable(SourceToSwoMap_t{{coreId, kSwoId}}),
                                   &characteristics, std::move(socChildren), std::move(mcuChildren)});
}

const ComponentTableMap_t& kSetCComponentTable = KeptTable(MakeComponentTable(kSetCComponents));
const Armv7mDetailTable_t& kCoreM4DetailTable = KeptTable(MakeDetailTable<Armv7mDetail_t>(kCoreM4Details));

const BriskTables_t& kSetA = MakeTables(KeptTable(MakeComponentTable(kSetAComponents)),
                                        KeptTable(MakeDetailTable<Armv7mDetail_t>(kCoreM3Details)), kCoreM3Id,
                                        CoreCharacteristics(kCoreM3Id, kSetAInterrupts), {kDapId, kJtagRouterId},
                                        {kCoreM3Id, kSwoId});
const BriskTables_t& kSetB = MakeTables(KeptTable(MakeComponentTable(kSetBComponents)), kCoreM4DetailTable, kCoreM4Id,
                                        CoreCharacteristics(kCoreM4Id, kSetBInterrupts), {kDapId, kJtagRouterId},
                                        {kCoreM4Id, kTpiuId, kSwoId});
const BriskTables_t& kSetC1 = MakeTables(kSetCComponentTable, kCoreM4DetailTable, kCoreM4Id,
                                         CoreCharacteristics(kCoreM4Id, kSetC1Interrupts), {kDapId},
                                         {kCoreM4Id, kSwoId});
const BriskTables_t& kSetC2 =
    MakeTables(kSetCComponentTable, kCoreM4DetailTable, kCoreM4Id,
               CoreCharacteristics(kCoreM4Id, kSetC1Interrupts, kSetC2ExtraInterrupts), {kDapId}, {kCoreM4Id, kSwoId});
const BriskTables_t& kSetD = MakeTables(kSetCComponentTable, kCoreM4DetailTable, kCoreM4Id,
                                        CoreCharacteristics(kCoreM4Id, kSetDInterrupts), {kDapId}, {kCoreM4Id, kSwoId});

// The parts by code (the generic part by its full id).
const struct {
    uint32_t deviceId;
    uint32_t mask;
    const BriskTables_t* tables;
} kParts[] = {
    {kBriskKindA1DeviceId, kBriskDeviceCodeMask, &kSetA},
    {kBriskKindA2DeviceId, kBriskDeviceCodeMask, &kSetA},
    {kBriskKindBDeviceId, kBriskDeviceCodeMask, &kSetB},
    {kBriskKindC1DeviceId, kBriskDeviceCodeMask, &kSetC1},
    {kBriskKindC2DeviceId, kBriskDeviceCodeMask, &kSetC2},
    {kBriskGenericDeviceId, 0xFFFFFFFF, &kSetD},
};

}  // namespace

const BriskTables_t* FindBriskTables(uint32_t deviceId)
{
    for (const auto& part : kParts) {
        if ((deviceId & part.mask) == (part.deviceId & part.mask)) {
            return part.tables;
        }
    }
    return nullptr;
}

}  // namespace Brisk
}  // namespace EvxTrace
