// The debug-port register access of the Arm CPUs' trace macrocells: the
// register tables, the wrapper's two modes over the simulated SoCs' adapters
// (EmuTgtLink, loaded by name) and the location of a macrocell's window in
// the device database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"
#include "HostProcessorNumbers.h"
#include "chip_id_lookup_testing/chip_id_database.h"
#include "etm_ptm_dap_regs.h"
#include "resource_test_support.h"

namespace {

using LumenArm::EtmPtmRegister;
using LumenArm::EtmPtmWindow;
using LumenArm::LocateEtmPtmWindow;
using LumenArmTesting::LogTail;
using Qx::Kel::Lumen::ETMPTMDAPRegs;
using Qx::Kel::Lumen::ProcessorInfo;
using Qx::Kel::Lumen::TargetAdapter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace EmuTgtLinkTesting;

// GetRegisterId stores this id for a name its table lacks and still answers 0, so a caller has to
// compare the id, not the return value. Reading or writing it in DAP mode answers -1.
constexpr uint32_t kNoRegister = ETMPTMDAPRegs::kNoRegister;

// One row of a table as the host expects it. ExpectTable uses the id as an index into the table
// under test, so a row tests both the contents of an entry and its place.
struct ExpectedRegister {
    // Has to stay below the number of rows, since ExpectTable checks only the two sizes before it
    // indexes. The 143 ETM rows use 0 to 142, the 77 PTM rows 0 to 76.
    uint32_t id;
    // The exact string GetRegisterId is asked for. The architectural names stand only in the
    // trailing comments of the rows and are not compared.
    const char* name;
    // In bytes from the start of the macrocell's window: ETM_CNT_RELD2 at 0x164 in a window at
    // 0x9D41C000 is the word at 0x9D41C164.
    uint32_t offset;
};

// The ETM architecture version 3 programmers' model, each register with its
// architectural name.
const ExpectedRegister kEtmRegisters[] = {
    {0, "ETM_CONTROL", 0x000},  // ETMCR
    {1, "ETM_CONFIG", 0x004},  // ETMCCR
    {2, "ETM_TRIG_EVNT", 0x008},  // ETMTRIGGER
    {3, "ETM_ASIC_CONTROL", 0x00C},  // ETMASICCR
    {4, "ETM_STATUS", 0x010},  // ETMSR
    {5, "ETM_SYSTEM_CONFIG", 0x014},  // ETMSCR
    {6, "ETM_START_STOP", 0x018},  // ETMTSSCR
    {7, "ETM_TRACE_ENABLE_CTL2", 0x01C},  // ETMTECR2
    {8, "ETM_TRACE_ENBL_EVT", 0x020},  // ETMTEEVR
    {9, "ETM_TRACE_ENBL_RGN", 0x024},  // ETMTECR1
    {10, "ETM_FIFO_FULL_RGN", 0x028},  // ETMFFRR
    {11, "ETM_FIFO_FULL_LVL", 0x02C},  // ETMFFLR
    {12, "ETM_VIEW_DATA_EVT", 0x030},  // ETMVDEVR
    {13, "ETM_VIEW_DATA_CTL1", 0x034},  // ETMVDCR1
    {14, "ETM_VIEW_DATA_CTL2", 0x038},  // ETMVDCR2
    {15, "ETM_VIEW_DATA_CTL3", 0x03C},  // ETMVDCR3
    {16, "ETM_ADDR_CMP1", 0x040},  // ETMACVR1
    {17, "ETM_ADDR_CMP2", 0x044},  // ETMACVR2
    {18, "ETM_ADDR_CMP3", 0x048},  // ETMACVR3
    {19, "ETM_ADDR_CMP4", 0x04C},  // ETMACVR4
    {20, "ETM_ADDR_CMP5", 0x050},  // ETMACVR5
    {21, "ETM_ADDR_CMP6", 0x054},  // ETMACVR6
    {22, "ETM_ADDR_CMP7", 0x058},  // ETMACVR7
    {23, "ETM_ADDR_CMP8", 0x05C},  // ETMACVR8
    {24, "ETM_ADDR_CMP9", 0x060},  // ETMACVR9
    {25, "ETM_ADDR_CMP10", 0x064},  // ETMACVR10
    {26, "ETM_ADDR_CMP11", 0x068},  // ETMACVR11
    {27, "ETM_ADDR_CMP12", 0x06C},  // ETMACVR12
    {28, "ETM_ADDR_CMP13", 0x070},  // ETMACVR13
    {29, "ETM_ADDR_CMP14", 0x074},  // ETMACVR14
    {30, "ETM_ADDR_CMP15", 0x078},  // ETMACVR15
    {31, "ETM_ADDR_CMP16", 0x07C},  // ETMACVR16
    {32, "ETM_ADDR_ACC1", 0x080},  // ETMACTR1
    {33, "ETM_ADDR_ACC2", 0x084},  // ETMACTR2
    {34, "ETM_ADDR_ACC3", 0x088},  // ETMACTR3
    {35, "ETM_ADDR_ACC4", 0x08C},  // ETMACTR4
    {36, "ETM_ADDR_ACC5", 0x090},  // ETMACTR5
    {37, "ETM_ADDR_ACC6", 0x094},  // ETMACTR6
    {38, "ETM_ADDR_ACC7", 0x098},  // ETMACTR7
    {39, "ETM_ADDR_ACC8", 0x09C},  // ETMACTR8
    {40, "ETM_ADDR_ACC9", 0x0A0},  // ETMACTR9
    {41, "ETM_ADDR_ACC10", 0x0A4},  // ETMACTR10
    {42, "ETM_ADDR_ACC11", 0x0A8},  // ETMACTR11
    {43, "ETM_ADDR_ACC12", 0x0AC},  // ETMACTR12
    {44, "ETM_ADDR_ACC13", 0x0B0},  // ETMACTR13
    {45, "ETM_ADDR_ACC14", 0x0B4},  // ETMACTR14
    {46, "ETM_ADDR_ACC15", 0x0B8},  // ETMACTR15
    {47, "ETM_ADDR_ACC16", 0x0BC},  // ETMACTR16
    {48, "ETM_DATA_CMP1", 0x0C0},  // ETMDCVR1
    {49, "ETM_DATA_CMP2", 0x0C8},  // ETMDCVR3
    {50, "ETM_DATA_CMP3", 0x0D0},  // ETMDCVR5
    {51, "ETM_DATA_CMP4", 0x0D8},  // ETMDCVR7
    {52, "ETM_DATA_CMP5", 0x0E0},  // ETMDCVR9
    {53, "ETM_DATA_CMP6", 0x0E8},  // ETMDCVR11
    {54, "ETM_DATA_CMP7", 0x0F0},  // ETMDCVR13
    {55, "ETM_DATA_CMP8", 0x0F8},  // ETMDCVR15
    {56, "ETM_DATA_CMP9", 0x0E0},  // none: ETMDCVR9's offset
    {57, "ETM_DATA_MSK1", 0x100},  // ETMDCMR1
    {58, "ETM_DATA_MSK2", 0x108},  // ETMDCMR3
    {59, "ETM_DATA_MSK3", 0x110},  // ETMDCMR5
    {60, "ETM_DATA_MSK4", 0x118},  // ETMDCMR7
    {61, "ETM_DATA_MSK5", 0x120},  // ETMDCMR9
    {62, "ETM_DATA_MSK6", 0x128},  // ETMDCMR11
    {63, "ETM_DATA_MSK7", 0x130},  // ETMDCMR13
    {64, "ETM_DATA_MSK8", 0x138},  // ETMDCMR15
    {65, "ETM_INIT_CNT1", 0x140},  // ETMCNTRLDVR1
    {66, "ETM_INIT_CNT2", 0x144},  // ETMCNTRLDVR2
    {67, "ETM_INIT_CNT3", 0x148},  // ETMCNTRLDVR3
    {68, "ETM_INIT_CNT4", 0x14C},  // ETMCNTRLDVR4
    {69, "ETM_CNT_ENBL1", 0x150},  // ETMCNTENR1
    {70, "ETM_CNT_ENBL2", 0x154},  // ETMCNTENR2
    {71, "ETM_CNT_ENBL3", 0x158},  // ETMCNTENR3
    {72, "ETM_CNT_ENBL4", 0x15C},  // ETMCNTENR4
    {73, "ETM_CNT_RELD1", 0x160},  // ETMCNTRLDEVR1
    {74, "ETM_CNT_RELD2", 0x164},  // ETMCNTRLDEVR2
    {75, "ETM_CNT_RELD3", 0x168},  // ETMCNTRLDEVR3
    {76, "ETM_CNT_RELD4", 0x16C},  // ETMCNTRLDEVR4
    {77, "ETM_CNT_VAL1", 0x170},  // ETMCNTVR1
    {78, "ETM_CNT_VAL2", 0x174},  // ETMCNTVR2
    {79, "ETM_CNT_VAL3", 0x178},  // ETMCNTVR3
    {80, "ETM_CNT_VAL4", 0x17C},  // ETMCNTVR4
    {81, "ETM_SEQ_STATE1", 0x180},  // ETMSQ12EVR
    {82, "ETM_SEQ_STATE2", 0x184},  // ETMSQ21EVR
    {83, "ETM_SEQ_STATE3", 0x188},  // ETMSQ23EVR
    {84, "ETM_SEQ_STATE4", 0x18C},  // ETMSQ31EVR
    {85, "ETM_SEQ_STATE5", 0x190},  // ETMSQ32EVR
    {86, "ETM_SEQ_STATE6", 0x194},  // ETMSQ13EVR
    {87, "ETM_SEQ_CURRENT", 0x19C},  // ETMSQR
    {88, "ETM_EXTN_OUTP1", 0x1A0},  // ETMEXTOUTEVR1
    {89, "ETM_EXTN_OUTP2", 0x1A4},  // ETMEXTOUTEVR2
    {90, "ETM_EXTN_OUTP3", 0x1A8},  // ETMEXTOUTEVR3
    {91, "ETM_EXTN_OUTP4", 0x1AC},  // ETMEXTOUTEVR4
    {92, "ETM_CONTEXT_ID_VAL1", 0x1B0},  // ETMCIDCVR1
    {93, "ETM_CONTEXT_ID_VAL2", 0x1B4},  // ETMCIDCVR2
    {94, "ETM_CONTEXT_ID_VAL3", 0x1B8},  // ETMCIDCVR3
    {95, "ETM_CONTEXT_ID_MASK", 0x1BC},  // ETMCIDCMR
    {96, "ETM_IMPL_SPEC1", 0x1C0},  // ETMIMPSPEC0
    {97, "ETM_IMPL_SPEC2", 0x1C4},  // ETMIMPSPEC1
    {98, "ETM_IMPL_SPEC3", 0x1C8},  // ETMIMPSPEC2
    {99, "ETM_IMPL_SPEC4", 0x1CC},  // ETMIMPSPEC3
    {100, "ETM_IMPL_SPEC5", 0x1D0},  // ETMIMPSPEC4
    {101, "ETM_IMPL_SPEC6", 0x1D4},  // ETMIMPSPEC5
    {102, "ETM_IMPL_SPEC7", 0x1D8},  // ETMIMPSPEC6
    {103, "ETM_IMPL_SPEC8", 0x1DC},  // ETMIMPSPEC7
    {104, "ETM_SYNCH_FREQ", 0x1E0},  // ETMSYNCFR
    {105, "ETM_ID", 0x1E4},  // ETMIDR
    {106, "ETM_CONFIG_EXT", 0x1E8},  // ETMCCER
    {107, "ETM_EXT_INPUT_SEL", 0x1EC},  // ETMEXTINSELR
    {108, "ETM_TRACE_START_STOP_EICE", 0x1F0},  // ETMTESSEICR
    {109, "ETM_EICE_BEHAVE_CONTROL", 0x1F4},  // ETMEIBCR
    {110, "ETM_CS_TRACE_ID", 0x200},  // ETMTRACEIDR
    {111, "ETM_OSLOCK_ACCESS", 0x300},  // ETMOSLAR
    {112, "ETM_OSLOCK_STATUS", 0x304},  // ETMOSLSR
    {113, "ETM_OSSAVE_RESTORE", 0x308},  // ETMOSSRR
    {114, "ETM_POWER_DOWN_STATUS", 0x314},  // ETMPDSR
    {115, "ETM_INTG_MODE_CNTL", 0xF00},  // ETMITCTRL
    {116, "ETM_CLAIM_TAG_SET", 0xFA0},  // ETMCLAIMSET
    {117, "ETM_CLAIM_TAG_CLEAR", 0xFA4},  // ETMCLAIMCLR
    {118, "ETM_LOCK_ACCESS", 0xFB0},  // ETMLAR
    {119, "ETM_LOCK_STATUS", 0xFB4},  // ETMLSR
    {120, "ETM_AUTHENTICATION", 0xFB8},  // ETMAUTHSTATUS
    {121, "ETM_DEVICE_CONFIG", 0xFC8},  // ETMDEVID
    {122, "ETM_DEVICE_TYPE", 0xFCC},  // ETMDEVTYPE
    {123, "ETM_ITMISCOUT", 0xEDC},  // ITMISCOUT
    {124, "ETM_ITMISCIN", 0xEE0},  // ITMISCIN
    {125, "ETM_ITTRIGGERACK", 0xEE4},  // ITTRIGGERACK
    {126, "ETM_ITTRIGGERREQ", 0xEE8},  // ITTRIGGERREQ
    {127, "ETM_ITATBDATA0", 0xEEC},  // ITATBDATA0
    {128, "ETM_ITATBCTR2", 0xEF0},  // ITATBCTR2
    {129, "ETM_ITATBCTR1", 0xEF4},  // ITATBCTR1
    {130, "ETM_ITATBCTR0", 0xEF8},  // ITATBCTR0
    {131, "ETM_PERIPHERAL_ID4", 0xFD0},  // ETMPIDR4
    {132, "ETM_PERIPHERAL_ID5", 0xFD4},  // ETMPIDR5
    {133, "ETM_PERIPHERAL_ID6", 0xFD8},  // ETMPIDR6
    {134, "ETM_PERIPHERAL_ID7", 0xFDC},  // ETMPIDR7
    {135, "ETM_PERIPHERAL_ID0", 0xFE0},  // ETMPIDR0
    {136, "ETM_PERIPHERAL_ID1", 0xFE4},  // ETMPIDR1
    {137, "ETM_PERIPHERAL_ID2", 0xFE8},  // ETMPIDR2
    {138, "ETM_PERIPHERAL_ID3", 0xFEC},  // ETMPIDR3
    {139, "ETM_COMPONENT_ID0", 0xFF0},  // ETMCIDR0
    {140, "ETM_COMPONENT_ID1", 0xFF4},  // ETMCIDR1
    {141, "ETM_COMPONENT_ID2", 0xFF8},  // ETMCIDR2
    {142, "ETM_COMPONENT_ID3", 0xFFC},  // ETMCIDR3
};

// The PTM architecture version 1.0 programmers' model.
const ExpectedRegister kPtmRegisters[] = {
    {0, "REG_PTM_CNTRL", 0x000},  // ETMCR
    {1, "REG_PTM_CONFIG_CODE", 0x004},  // ETMCCR
    {2, "REG_PTM_TRIG_EVENT", 0x008},  // ETMTRIGGER
    {3, "REG_PTM_STATUS", 0x010},  // ETMSR
    {4, "REG_PTM_SYS_CONFIG", 0x014},  // ETMSCR
    {5, "REG_PTM_TRACE_SS_CNTRL", 0x018},  // ETMTSSCR
    {6, "REG_PTM_TRACE_EVENT", 0x020},  // ETMTEEVR
    {7, "REG_PTM_TRACE_CNTRL", 0x024},  // ETMTECR1
    {8, "REG_PTM_FIFOFULL_LEVEL", 0x02C},  // ETMFFLR
    {9, "REG_PTM_ADDR_VALUE_1", 0x040},  // ETMACVR1
    {10, "REG_PTM_ADDR_VALUE_2", 0x044},  // ETMACVR2
    {11, "REG_PTM_ADDR_VALUE_3", 0x048},  // ETMACVR3
    {12, "REG_PTM_ADDR_VALUE_4", 0x04C},  // ETMACVR4
    {13, "REG_PTM_ADDR_VALUE_5", 0x050},  // ETMACVR5
    {14, "REG_PTM_ADDR_VALUE_6", 0x054},  // ETMACVR6
    {15, "REG_PTM_ADDR_VALUE_7", 0x058},  // ETMACVR7
    {16, "REG_PTM_ADDR_VALUE_8", 0x05C},  // ETMACVR8
    {17, "REG_PTM_ADDR_ACCESS_1", 0x080},  // ETMACTR1
    {18, "REG_PTM_ADDR_ACCESS_2", 0x084},  // ETMACTR2
    {19, "REG_PTM_ADDR_ACCESS_3", 0x088},  // ETMACTR3
    {20, "REG_PTM_ADDR_ACCESS_4", 0x08C},  // ETMACTR4
    {21, "REG_PTM_ADDR_ACCESS_5", 0x090},  // ETMACTR5
    {22, "REG_PTM_ADDR_ACCESS_6", 0x094},  // ETMACTR6
    {23, "REG_PTM_ADDR_ACCESS_7", 0x098},  // ETMACTR7
    {24, "REG_PTM_ADDR_ACCESS_8", 0x09C},  // ETMACTR8
    {25, "REG_PTM_CNTR_RELOAD_VAL_1", 0x140},  // ETMCNTRLDVR1
    {26, "REG_PTM_CNTR_RELOAD_VAL_2", 0x144},  // ETMCNTRLDVR2
    {27, "REG_PTM_CNTR_ENABLE_1", 0x150},  // ETMCNTENR1
    {28, "REG_PTM_CNTR_ENABLE_2", 0x154},  // ETMCNTENR2
    {29, "REG_PTM_CNTR_RELOAD_EVENT_1", 0x160},  // ETMCNTRLDEVR1
    {30, "REG_PTM_CNTR_RELOAD_EVENT_2", 0x164},  // ETMCNTRLDEVR2
    {31, "REG_PTM_CNTR_VALUE_1", 0x170},  // ETMCNTVR1
    {32, "REG_PTM_CNTR_VALUE_2", 0x174},  // ETMCNTVR2
    {33, "REG_PTM_SEQ_STATE_TRAN_1", 0x180},  // ETMSQ12EVR
    {34, "REG_PTM_SEQ_STATE_TRAN_2", 0x184},  // ETMSQ21EVR
    {35, "REG_PTM_SEQ_STATE_TRAN_3", 0x188},  // ETMSQ23EVR
    {36, "REG_PTM_SEQ_STATE_TRAN_4", 0x18C},  // ETMSQ31EVR
    {37, "REG_PTM_SEQ_STATE_TRAN_5", 0x190},  // ETMSQ32EVR
    {38, "REG_PTM_SEQ_STATE_TRAN_6", 0x194},  // ETMSQ13EVR
    {39, "REG_PTM_CURRENT_SEQ_STATE", 0x19C},  // ETMSQR
    {40, "REG_PTM_EXT_OUT_EVENT_1", 0x1A0},  // ETMEXTOUTEVR1
    {41, "REG_PTM_EXT_OUT_EVENT_2", 0x1A4},  // ETMEXTOUTEVR2
    {42, "REG_PTM_CNTXT_ID_VALUE_1", 0x1B0},  // ETMCIDCVR1
    {43, "REG_PTM_CNTXT_ID_MASK", 0x1BC},  // ETMCIDCMR
    {44, "REG_PTM_SYNCH_FREQUENCY", 0x1E0},  // ETMSYNCFR
    {45, "REG_PTM_ID", 0x1E4},  // ETMIDR
    {46, "REG_PTM_CONFIG_CODE_EX", 0x1E8},  // ETMCCER
    {47, "REG_PTM_EE_INPUT_SELECT", 0x1EC},  // ETMEXTINSELR
    {48, "REG_PTM_TIMESTAMP_EVENT", 0x1F8},  // ETMTSEVR
    {49, "REG_PTM_AUX_CNTRL", 0x1FC},  // ETMAUXCR
    {50, "REG_PTM_CS_TRACE_ID", 0x200},  // ETMTRACEIDR
    {51, "REG_PTM_OS_LOCK_ACCESS", 0x300},  // ETMOSLAR
    {52, "REG_PTM_OS_LOCK_STATUS", 0x304},  // ETMOSLSR
    {53, "REG_PTM_DEVICE_PWRDN_STATUS", 0x314},  // ETMPDSR
    {54, "REG_PTM_MISC_OUTPUT", 0xEDC},  // ITMISCOUT
    {55, "REG_PTM_MISC_INPUT", 0xEE0},  // ITMISCIN
    {56, "REG_PTM_TRIG", 0xEE8},  // ITTRIGGER
    {57, "REG_PTM_ATB_DATA_0", 0xEEC},  // ITATBDATA0
    {58, "REG_PTM_ATB_CNTRL_2", 0xEF0},  // ITATBCTR2
    {59, "REG_PTM_ATB_ID", 0xEF4},  // ITATBID
    {60, "REG_PTM_ATB_CNTRL_0", 0xEF8},  // ITATBCTR0
    {61, "REG_PTM_INT_MODE_CNTRL", 0xF00},  // ETMITCTRL
    {62, "REG_PTM_AUTH_STATUS", 0xFB8},  // ETMAUTHSTATUS
    {63, "REG_PTM_DEVICE_CONFIG", 0xFC8},  // ETMDEVID
    {64, "REG_PTM_DEVICE_TYPE", 0xFCC},  // ETMDEVTYPE
    {65, "REG_PTM_PERIPH_ID_4", 0xFD0},  // ETMPIDR4
    {66, "REG_PTM_PERIPH_ID_5", 0xFD4},  // ETMPIDR5
    {67, "REG_PTM_PERIPH_ID_6", 0xFD8},  // ETMPIDR6
    {68, "REG_PTM_PERIPH_ID_7", 0xFDC},  // ETMPIDR7
    {69, "REG_PTM_PERIPH_ID_0", 0xFE0},  // ETMPIDR0
    {70, "REG_PTM_PERIPH_ID_1", 0xFE4},  // ETMPIDR1
    {71, "REG_PTM_PERIPH_ID_2", 0xFE8},  // ETMPIDR2
    {72, "REG_PTM_PERIPH_ID_3", 0xFEC},  // ETMPIDR3
    {73, "REG_PTM_COMPONENT_ID_0", 0xFF0},  // ETMCIDR0
    {74, "REG_PTM_COMPONENT_ID_1", 0xFF4},  // ETMCIDR1
    {75, "REG_PTM_COMPONENT_ID_2", 0xFF8},  // ETMCIDR2
    {76, "REG_PTM_COMPONENT_ID_3", 0xFFC},  // ETMCIDR3
};

// A CPU and debug access ports of its own, simulated afresh for each test.
class DapRegsTest : public ::testing::Test {
protected:
    // Processors are found by name, so the prefix keeps these two apart from those of the vell2
    // fixture below.
    static constexpr const char* kCpu = "DapRegs/Cpu";
    static constexpr const char* kDap = "DapRegs/Dap";

    // The order matters: a processor has to be simulated before it can be reset, described or
    // linked. The adapters are fetched last, when the CPU already has its debug port.
    void SetUp() override
    {
        // The comparison with kCpu below compares pointers, not text. It works because the list
        // holds the very pointers of the two constants; the CPU gets true as second argument and
        // the port false.
        for (const char* processor : {kCpu, kDap}) {
            ASSERT_TRUE(SimulateProcessor(processor, processor == kCpu, true));
            ASSERT_TRUE(Reset(processor));
        }
        // The CPU is identified by a processor number with a zero descriptor, the port on the next
        // line by a descriptor with a zero number. The name R5F_0 is also the key under which the
        // window test files its database record.
        ASSERT_TRUE(SetProcessorInfo(kCpu, 0, TargetOperations::ArmCoreProcessorNumber(13, 0), "R5F_0"));
        ASSERT_TRUE(SetProcessorInfo(kDap, TargetOperations::ProcessorNumberDescriptor(603), 0, "DAP"));
        // Makes kDap the port that the window lookup finds from the CPU. The window test relinks
        // it for each of its cases.
        ASSERT_TRUE(SetDebugPort(kCpu, kDap));
        cpu = Adapter(kCpu);
        dap = Adapter(kDap);
        // The tests dereference both pointers unchecked, so a missing adapter has to end the test
        // here.
        ASSERT_NE(cpu, nullptr);
        ASSERT_NE(dap, nullptr);
    }

    // Wrapped directly, this adapter puts ETMPTMDAPRegs in its forwarding mode, because it is no
    // debug access port. The fixture never deletes it.
    TargetAdapter* cpu = nullptr;
    // Wrapped directly, this one puts ETMPTMDAPRegs in DAP mode, where names are resolved from its
    // own tables.
    TargetAdapter* dap = nullptr;
};

// Checks each entry twice: directly in the table and through a wrapper's name lookup. The wrapper
// has to be made for the same kind of macrocell as the table, or its lookups answer kNoRegister.
void ExpectTable(const std::vector<EtmPtmRegister>& table, const std::vector<ExpectedRegister>& expected,
                 ETMPTMDAPRegs& regs)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the caller still goes
    // on to its next table.
    ASSERT_EQ(table.size(), expected.size());
    for (const ExpectedRegister& reg : expected) {
        SCOPED_TRACE(reg.name);
        EXPECT_EQ(table[reg.id].name, reg.name);
        EXPECT_EQ(table[reg.id].offset, reg.offset);
        // One entry is expected to be inaccessible: id 56 has offset 0x0E0, which id 52,
        // ETM_DATA_CMP5, already uses. No PTM name matches, so every PTM entry has to be
        // accessible.
        EXPECT_EQ(table[reg.id].accessible, std::string(reg.name) != "ETM_DATA_CMP9");
        // Cleared for each row, so a lookup that stores nothing is noticed for every id but 0.
        uint32_t id = 0;
        EXPECT_EQ(regs.GetRegisterId(reg.name, &id), 0);
        EXPECT_EQ(id, reg.id);
    }
}

// The second constructor argument selects the table: true for ETM, false for PTM. Base 0 will do,
// since these checks look names up and access no register.
TEST_F(DapRegsTest, TheTablesHoldTheProgrammersModelsInTheHostsOrder)
{
    ETMPTMDAPRegs etm(dap, true, 0, 1);
    ETMPTMDAPRegs ptm(dap, false, 0, 1);
    // Outside DAP mode the names would be resolved by the wrapped adapter and the comparison would
    // say nothing about the wrapper's tables.
    ASSERT_TRUE(etm.InDapMode());
    ExpectTable(LumenArm::EtmRegisterTable(), {std::begin(kEtmRegisters), std::end(kEtmRegisters)}, etm);
    ExpectTable(LumenArm::PtmRegisterTable(), {std::begin(kPtmRegisters), std::end(kPtmRegisters)}, ptm);
}

// On the simulated vell2: the Cortex-R core's ETM lies on its debug access
// port's page 1.
class DapRegsOnVell2 : public ::testing::Test {
protected:
    // The port's name in the simulated SoC. It serves to check the link found from the core and to
    // follow the port's log.
    static constexpr const char* kDap = "DapRegsVell2/CsDap_0";
    // Start of the macrocell's window in the port's address space; the wrapper adds a register's
    // offset to it.
    static constexpr uint32_t kEtmBase = 0x9D41C000;

    // Unlike DapRegsTest, nothing is linked by hand here: the SoC model supplies the core and its
    // debug port.
    void SetUp() override
    {
        ASSERT_TRUE(SimulateSoc("DapRegsVell2", "vell2"));
        cpu = Adapter("DapRegsVell2/Armv7r5f_0");
        ASSERT_NE(cpu, nullptr);
        // Taken from the core's own link and then compared with the adapter loaded by name, so the
        // log read under kDap is that of the adapter the wrapper uses.
        dap = cpu->GetDebugPortAdapter();
        ASSERT_EQ(dap, Adapter(kDap));
    }

    TargetAdapter* cpu = nullptr;
    TargetAdapter* dap = nullptr;
};

// Follows two names through the whole path: name to id, id to offset, offset to a memory access on
// the port. ETM_CNT_RELD2 is id 74 at 0x164, so the write goes to 0x9D41C164; ETM_ID is id 105 at
// 0x1E4, so the read goes to 0x9D41C1E4.
TEST_F(DapRegsOnVell2, ARegisterByNameIsAWordAtTheMacrocellsOffsetOnItsPage)
{
    // The last argument is the page that both logged accesses have to carry.
    ETMPTMDAPRegs regs(dap, true, kEtmBase, 1);
    ASSERT_TRUE(regs.InDapMode());
    uint32_t reload = 0;
    ASSERT_EQ(regs.GetRegisterId("ETM_CNT_RELD2", &reload), 0);
    EXPECT_EQ(reload, 74u);
    uint32_t idRegister = 0;
    ASSERT_EQ(regs.GetRegisterId("ETM_ID", &idRegister), 0);

    // Started after the name lookups, so just the two register calls are compared below.
    const LogTail log(kDap);
    EXPECT_EQ(regs.WriteRegister(reload, 0x1234), 0);
    uint32_t value = 0;
    EXPECT_EQ(regs.ReadRegister(idRegister, &value), 0);
    EXPECT_EQ(value, 0x4114F253u) << "the ETMv3 unit's ETMIDR";
    // The log has to show memory operations, not register operations: in DAP mode a register call
    // becomes one access of 4 bytes.
    EXPECT_THAT(log.Lines(), ElementsAre("WriteMemory page=1 address=0x9d41c164 length=4 data=0x1234 result=0",
                                         "ReadMemory page=1 address=0x9d41c1e4 length=4 data=0x4114f253 result=0"));

    // The core's own adapter is no debug access port.
    EXPECT_FALSE(ETMPTMDAPRegs(cpu, true, kEtmBase, 1).InDapMode());
}

// Makes the same six calls once through the wrapper and once on the bare adapter and compares the
// two logs, so the test needs no expected text of its own.
TEST_F(DapRegsTest, OutsideDapModeEveryRegisterAndMemoryCallReachesTheWrappedAdapterUnchanged)
{
    // The base and page given here must have no effect, because the wrapped adapter is no debug
    // access port.
    ETMPTMDAPRegs regs(cpu, true, 0x9D41C000, 1);
    ASSERT_FALSE(regs.InDapMode());
    // Gives the read a known value to return. The calls below overwrite it with 0x401, which is
    // why it is set again before the second run.
    ASSERT_TRUE(SetRegister(kCpu, "ETM_CONTROL", 0x400));
    // Takes the base class, so the wrapper and the bare adapter are driven through the same
    // virtual calls. The answers are ignored; the logs carry the comparison.
    const auto calls = [](TargetAdapter& adapter) {
        uint32_t id = 0;
        uint32_t value = 0;
        const uint32_t word = 0xAB;
        adapter.GetRegisterId("ETM_CONTROL", &id);
        adapter.ReadRegister(id, &value);
        adapter.WriteRegister(id, 0x401);
        // This name is not in the ETM table the wrapper was made for. It still has to reach the
        // adapter, since forwarding consults no table.
        adapter.GetRegisterId("REG_PTM_CNTRL", &id);
        adapter.WriteMemory(&word, 0x9D41C164, 4, 1);
        // Page 2 differs from the wrapper's own page 1, so a forwarded call that put in the
        // wrapper's page would show in the log.
        adapter.ReadMemory(&value, 0x9D41C164, 4, 2);
    };
    const LogTail wrapped(kCpu);
    calls(regs);
    const std::vector<std::string> throughTheWrapper = wrapped.Lines();
    // Without this the direct run would read the 0x401 left by the first run and the two logs
    // would differ.
    ASSERT_TRUE(SetRegister(kCpu, "ETM_CONTROL", 0x400));
    const LogTail direct(kCpu);
    calls(*cpu);
    EXPECT_EQ(throughTheWrapper, direct.Lines());
    // Two empty logs would be equal as well; the count proves that each of the six calls left a
    // line.
    EXPECT_EQ(throughTheWrapper.size(), 6u);
}

// Runs every operation of the table in both modes. The answers have to be the same in each, and
// neither simulated processor may see a call.
TEST_F(DapRegsTest, TheOtherOperationsAnswerFixedValuesAndReachNothing)
{
    for (const bool dapMode : {false, true}) {
        SCOPED_TRACE(dapMode ? "in DAP mode" : "outside DAP mode");
        // The choice of adapter alone switches the mode, as the check on the next line confirms.
        ETMPTMDAPRegs regs(dapMode ? dap : cpu, true, 0x1000, 1);
        ASSERT_EQ(regs.InDapMode(), dapMode);
        // Has to stay null: the GetProcessorInfo case gives 1 only if the call fails and also
        // leaves this pointer alone.
        ProcessorInfo* info = nullptr;
        // Merely supplies a valid address for the operations that take a pointer; its value is not
        // checked afterwards.
        int argument = 0;
        struct Case {
            const char* operation;
            // Brings all return types to intptr_t so that one loop can compare them. A void
            // operation is followed by a comma and 0, so its case shows only that the call
            // returns.
            std::function<intptr_t()> call;
            // For operations that return a pointer, 0 stands for null.
            intptr_t answer;
        };
        // The lambdas capture by reference and use the wrapper of the current pass, so the table
        // has to be built inside the mode loop.
        const Case cases[] = {
            {"HostOperation00", [&] { return regs.HostOperation00(&argument), intptr_t{0}; }, 0},
            {"GetProcessorInfo", [&] { return intptr_t{regs.GetProcessorInfo(&info) != 0 && info == nullptr}; }, 1},
            {"GetProcessorNumber", [&] { return intptr_t{regs.GetProcessorNumber()}; }, 0},
            {"HostOperation03", [&] { return reinterpret_cast<intptr_t>(regs.HostOperation03()); }, 0},
            {"ModifyMemoryMap", [&] { return intptr_t{regs.ModifyMemoryMap(0x1000, 4095)}; }, -1},
            {"HostOperation10", [&] { return intptr_t{regs.HostOperation10(1, 2, 3)}; }, -1},
            {"HostOperation11", [&] { return intptr_t{regs.HostOperation11()}; }, 0},
            {"HostOperation12", [&] { return intptr_t{regs.HostOperation12()}; }, -1},
            {"HostOperation13", [&] { return intptr_t{regs.HostOperation13()}; }, -1},
            {"HostOperation14", [&] { return intptr_t{regs.HostOperation14()}; }, -1},
            {"HostOperation15", [&] { return intptr_t{regs.HostOperation15()}; }, -1},
            {"GetState", [&] { return intptr_t{regs.GetState()}; }, 0},
            {"Connect", [&] { return intptr_t{regs.Connect()}; }, -1},
            {"HostOperation18", [&] { return intptr_t{regs.HostOperation18(1, 2)}; }, -1},
            {"HostOperation19", [&] { return regs.HostOperation19(&argument), intptr_t{0}; }, 0},
            {"GetDebugPortAdapter", [&] { return reinterpret_cast<intptr_t>(regs.GetDebugPortAdapter()); }, 0},
            {"HostOperation21", [&] { return intptr_t{regs.HostOperation21()}; }, -1},
            {"GetExtension", [&] { return reinterpret_cast<intptr_t>(regs.GetExtension(0)); }, 0},
            {"HostOperation23", [&] { return regs.HostOperation23(&argument); }, 0},
        };
        // Both logs start after the wrapper is built, so anything its construction might log is
        // not counted against the operations.
        const LogTail cpuLog(kCpu);
        const LogTail dapLog(kDap);
        for (const Case& c : cases) {
            EXPECT_EQ(c.call(), c.answer) << c.operation;
        }
        // Both logs are checked in both modes, so a call that went to the processor that is not
        // wrapped would be noticed too.
        EXPECT_THAT(cpuLog.Lines(), IsEmpty());
        EXPECT_THAT(dapLog.Lines(), IsEmpty());
    }
}

// Separates the two ways of failing: an unknown name is answered with success and kNoRegister,
// while a null pointer, a bad id or a missing adapter is answered with -1.
TEST_F(DapRegsTest, BadNamesIdsAndPointersAnswerFailureWithoutAnAccess)
{
    ETMPTMDAPRegs etm(dap, true, 0x1000, 1);
    ETMPTMDAPRegs ptm(dap, false, 0x1000, 1);
    // Wraps the CPU's adapter and so forwards; it shows that null arguments are refused before
    // anything is passed on.
    ETMPTMDAPRegs forwarding(cpu, true, 0x1000, 1);
    const LogTail dapLog(kDap);
    const LogTail cpuLog(kCpu);
    // Starts as an ordinary table id, so that the store of kNoRegister by the first failed lookup
    // is visible.
    uint32_t id = 5;
    uint32_t value = 0;

    // Both modes have to refuse null pointers themselves. The empty CPU log further down proves
    // that the forwarding wrapper did not leave this to its adapter.
    for (ETMPTMDAPRegs* regs : {&etm, &forwarding}) {
        EXPECT_EQ(regs->GetRegisterId(nullptr, &id), -1);
        EXPECT_EQ(regs->ReadRegister(0, nullptr), -1);
    }
    // Success with no register: the name was processed, and the id tells that nothing was found.
    EXPECT_EQ(etm.GetRegisterId("NO_SUCH_REGISTER", &id), 0);
    EXPECT_EQ(id, kNoRegister);
    EXPECT_EQ(ptm.GetRegisterId("ETM_CONTROL", &id), 0) << "an ETM name in the PTM table";
    EXPECT_EQ(id, kNoRegister);
    // The id from a failed lookup can be passed on unchecked: the access fails instead of reaching
    // some address.
    EXPECT_EQ(etm.ReadRegister(kNoRegister, &value), -1);
    EXPECT_EQ(etm.WriteRegister(kNoRegister, 1), -1);
    // The first id beyond the last row, 142, so an off-by-one in the range check would be caught.
    // The PTM table ends at 76, hence 77 on the next line.
    EXPECT_EQ(etm.ReadRegister(143, &value), -1) << "past the ETM table";
    EXPECT_EQ(ptm.WriteRegister(77, 1), -1) << "past the PTM table";

    // The ninth data comparator keeps its id but would reach the fifth one.
    ASSERT_EQ(etm.GetRegisterId("ETM_DATA_CMP9", &id), 0);
    // The entry has to stay in the table although it cannot be used: taking it out would move
    // ETM_DATA_MSK1 and everything after it down by one id.
    EXPECT_EQ(id, 56u);
    // Refused because offset 0x0E0 belongs to ETM_DATA_CMP5, id 52; a write under id 56 would
    // change that comparator instead.
    EXPECT_EQ(etm.ReadRegister(id, &value), -1);
    EXPECT_EQ(etm.WriteRegister(id, 1), -1);

    // Covers every call made so far, including the refused reads and writes, which must not cost
    // an access on the port.
    EXPECT_THAT(dapLog.Lines(), IsEmpty());
    EXPECT_THAT(cpuLog.Lines(), IsEmpty());

    // Without a wrapped adapter every forwarded call fails.
    ETMPTMDAPRegs none(nullptr, true, 0x1000, 1);
    // A null adapter counts as outside DAP mode, so the calls below take the forwarding path and
    // have to fail there rather than dereference null.
    EXPECT_FALSE(none.InDapMode());
    EXPECT_EQ(none.GetRegisterId("ETM_ID", &id), -1);
    EXPECT_EQ(none.ReadRegister(0, &value), -1);
    EXPECT_EQ(none.WriteRegister(0, 1), -1);
    EXPECT_EQ(none.ReadMemory(&value, 0, 4, 1), -1);
    EXPECT_EQ(none.WriteMemory(&value, 0, 4, 1), -1);
}

// A device database that records the order of its lookups.
class RecordingDatabase : public ChipIdLookupTesting::ChipIdDatabase {
public:
    // Notes the call and then lets the base class answer, so the lookup behaves as in the plain
    // test database.
    Qx::Kel::Trace::ChipIdEntry* FindEntry(const std::string& name) override
    {
        // Recorded before the lookup runs, so a name that is not found leaves its line as well.
        calls.push_back("FindEntry " + name);
        return ChipIdDatabase::FindEntry(name);
    }
    std::string SelectDevice(const std::string& name, int number) override
    {
        // The number is not recorded; the expectations compare only the order of the calls and the
        // names.
        calls.push_back("SelectDevice " + name);
        return ChipIdDatabase::SelectDevice(name, number);
    }

    // In call order over the life of the object. Each case below makes its own database, so no
    // lines carry over.
    std::vector<std::string> calls;
};

// Each case changes one or two conditions of the lookup. Linking, port number and record are set
// anew per case, so the cases do not depend on their order.
TEST_F(DapRegsTest, TheWindowIsFoundOnlyThroughADebugPortAndTheCpusRecordWithABaseAddress)
{
    // A second port whose processor number the cases can change while kDap keeps 603 from SetUp.
    constexpr const char* kOtherPort = "DapRegs/OtherPort";
    ASSERT_TRUE(SimulateProcessor(kOtherPort, false, true));
    ASSERT_TRUE(Reset(kOtherPort));
    struct Case {
        const char* what;
        // False passes a null database, although one is still built and filled.
        bool database;
        // Null leaves the CPU without a debug port.
        const char* debugPort;
        // Given to kOtherPort only. It therefore matters just in the cases that link that port:
        // 604 is refused, 602 accepted like kDap's 603.
        uint32_t debugPortNumber;
        bool record;
        // Hexadecimal text: "1A" gives page 0x1A. An empty string gives page 1.
        const char* page;
        // Hexadecimal text in either case, with or without 0x. Null means the characteristic is
        // never set, an empty string that it is set but blank; neither yields a window.
        const char* base;
        std::optional<EtmPtmWindow> window;
    };
    const Case cases[] = {
        {"no database", false, kDap, 603, true, "2", "9D41C000", std::nullopt},
        {"no debug-port adapter", true, nullptr, 603, true, "2", "9D41C000", std::nullopt},
        {"another processor number", true, kOtherPort, 604, true, "2", "9D41C000", std::nullopt},
        {"the other debug-port number", true, kOtherPort, 602, true, "2", "9D41C000", EtmPtmWindow{0x9D41C000, 2}},
        {"no record of the CPU", true, kDap, 603, false, "2", "9D41C000", std::nullopt},
        {"an empty page", true, kDap, 603, true, "", "9d41c000", EtmPtmWindow{0x9D41C000, 1}},
        {"no base address", true, kDap, 603, true, "2", nullptr, std::nullopt},
        {"an empty base address", true, kDap, 603, true, "2", "", std::nullopt},
        {"a base address", true, kDap, 603, true, "1A", "0x9D01C000", EtmPtmWindow{0x9D01C000, 0x1A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated for each case because the previous one may have unlinked the port or linked the
        // other one.
        ASSERT_TRUE(SetDebugPort(kCpu, c.debugPort));
        ASSERT_TRUE(SetProcessorInfo(kOtherPort, TargetOperations::ProcessorNumberDescriptor(c.debugPortNumber), 0,
                                     nullptr));
        RecordingDatabase database;
        if (c.record) {
            // Filed under the name SetUp gave the CPU, which is the name the lookup has to ask
            // for.
            ChipIdLookupTesting::DatabaseEntry& record = database.AddDevice("R5F_0");
            record.SetCharacteristic("DEV_CHAR_ETMPTM_PAGE", c.page);
            if (c.base != nullptr) {
                record.SetCharacteristic("DEV_CHAR_ETMPTM_BASEADDR", c.base);
            }
        }
        const std::optional<EtmPtmWindow> window = LocateEtmPtmWindow(cpu, c.database ? &database : nullptr);
        // Ends the test on a mismatch, so the expected window may be dereferenced below once a
        // window was found.
        ASSERT_EQ(window.has_value(), c.window.has_value());
        if (window) {
            EXPECT_EQ(window->baseAddress, c.window->baseAddress);
            EXPECT_EQ(window->page, c.window->page);
            // The device has to be selected before its entry is fetched, and both steps use the
            // CPU's name. This is checked only where a window is found.
            EXPECT_THAT(database.calls, ElementsAre("SelectDevice R5F_0", "FindEntry R5F_0"));
        }
    }

    RecordingDatabase unused;
    EXPECT_FALSE(LocateEtmPtmWindow(nullptr, &unused)) << "no CPU adapter";
    // Sets the link explicitly, so this part does not rest on whichever case stands last in the
    // table.
    ASSERT_TRUE(SetDebugPort(kCpu, kDap));
    // Takes the description away from the port itself, so its processor number can no longer be
    // checked.
    ASSERT_TRUE(SetFeature(kDap, kEmuTgtLinkFeatureDescription, false));
    RecordingDatabase database;
    EXPECT_FALSE(LocateEtmPtmWindow(cpu, &database)) << "a debug port without a description";
    // No lookup at all: the port is judged before the database is touched.
    EXPECT_THAT(database.calls, IsEmpty());
}

}  // namespace
