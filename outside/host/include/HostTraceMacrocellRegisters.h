// The debugger host's register tables of the Arm trace macrocells, by the
// names its target adapters serve them under: the programmers' models of the
// ETM architecture version 3 and of the PTM architecture version 1, each
// register with its byte offset from the macrocell's base, in the host's id
// order. One place for the core debug-resource APIs, whose debug-port
// wrapper numbers a register by its place here, and the simulation, whose
// ETM model answers by these names too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TargetOperations {

constexpr uint32_t kTraceMacrocellWordBytes = 4;

// How a numbered register's name is written: the number straight after the
// stem for the ETM ("ETM_ADDR_CMP3"), after an underscore for the PTM
// ("REG_PTM_ADDR_VALUE_3").
constexpr const char* kEtmNumberedName = "%s%d";
constexpr const char* kPtmNumberedName = "%s_%d";

// A row of a register table: one register, or count numbered ones from
// firstNumber at offset, offset + stride, ...
struct TraceMacrocellRow {
    const char* name;
    uint32_t offset;
    uint32_t firstNumber = 0;
    uint32_t count = 0;
    uint32_t stride = kTraceMacrocellWordBytes;
    // False for a name the host's table keeps for the ids after it but
    // whose offset is another register's.
    bool accessible = true;
};

// Version 3 of the ETM architecture's programmers' model, in id order.
inline constexpr TraceMacrocellRow kEtmV3Rows[] = {
    {"ETM_CONTROL", 0x000},
    {"ETM_CONFIG", 0x004},
    {"ETM_TRIG_EVNT", 0x008},
    {"ETM_ASIC_CONTROL", 0x00C},
    {"ETM_STATUS", 0x010},
    {"ETM_SYSTEM_CONFIG", 0x014},
    {"ETM_START_STOP", 0x018},
    {"ETM_TRACE_ENABLE_CTL2", 0x01C},
    {"ETM_TRACE_ENBL_EVT", 0x020},
    {"ETM_TRACE_ENBL_RGN", 0x024},
    {"ETM_FIFO_FULL_RGN", 0x028},
    {"ETM_FIFO_FULL_LVL", 0x02C},
    {"ETM_VIEW_DATA_EVT", 0x030},
    {"ETM_VIEW_DATA_CTL", 0x034, 1, 3},
    {"ETM_ADDR_CMP", 0x040, 1, 16},
    {"ETM_ADDR_ACC", 0x080, 1, 16},
    // The data value comparators sit at every other word.
    {"ETM_DATA_CMP", 0x0C0, 1, 8, 8},
    // The architecture has eight data value comparators; the host's tables
    // hold a ninth name here at the fifth one's offset, and the ids after
    // it count it. It stays in its place, but reaches nothing.
    {"ETM_DATA_CMP", 0x0E0, 9, 1, kTraceMacrocellWordBytes, false},
    {"ETM_DATA_MSK", 0x100, 1, 8, 8},
    {"ETM_INIT_CNT", 0x140, 1, 4},
    {"ETM_CNT_ENBL", 0x150, 1, 4},
    {"ETM_CNT_RELD", 0x160, 1, 4},
    {"ETM_CNT_VAL", 0x170, 1, 4},
    {"ETM_SEQ_STATE", 0x180, 1, 6},
    {"ETM_SEQ_CURRENT", 0x19C},
    {"ETM_EXTN_OUTP", 0x1A0, 1, 4},
    {"ETM_CONTEXT_ID_VAL", 0x1B0, 1, 3},
    {"ETM_CONTEXT_ID_MASK", 0x1BC},
    {"ETM_IMPL_SPEC", 0x1C0, 1, 8},
    {"ETM_SYNCH_FREQ", 0x1E0},
    {"ETM_ID", 0x1E4},
    {"ETM_CONFIG_EXT", 0x1E8},
    {"ETM_EXT_INPUT_SEL", 0x1EC},
    {"ETM_TRACE_START_STOP_EICE", 0x1F0},
    {"ETM_EICE_BEHAVE_CONTROL", 0x1F4},
    {"ETM_CS_TRACE_ID", 0x200},
    {"ETM_OSLOCK_ACCESS", 0x300},
    {"ETM_OSLOCK_STATUS", 0x304},
    {"ETM_OSSAVE_RESTORE", 0x308},
    {"ETM_POWER_DOWN_STATUS", 0x314},
    {"ETM_INTG_MODE_CNTL", 0xF00},
    {"ETM_CLAIM_TAG_SET", 0xFA0},
    {"ETM_CLAIM_TAG_CLEAR", 0xFA4},
    {"ETM_LOCK_ACCESS", 0xFB0},
    {"ETM_LOCK_STATUS", 0xFB4},
    {"ETM_AUTHENTICATION", 0xFB8},
    {"ETM_DEVICE_CONFIG", 0xFC8},
    {"ETM_DEVICE_TYPE", 0xFCC},
    {"ETM_ITMISCOUT", 0xEDC},
    {"ETM_ITMISCIN", 0xEE0},
    {"ETM_ITTRIGGERACK", 0xEE4},
    {"ETM_ITTRIGGERREQ", 0xEE8},
    {"ETM_ITATBDATA0", 0xEEC},
    {"ETM_ITATBCTR2", 0xEF0},
    {"ETM_ITATBCTR1", 0xEF4},
    {"ETM_ITATBCTR0", 0xEF8},
    {"ETM_PERIPHERAL_ID", 0xFD0, 4, 4},
    {"ETM_PERIPHERAL_ID", 0xFE0, 0, 4},
    {"ETM_COMPONENT_ID", 0xFF0, 0, 4},
};

// Version 1 of the PTM architecture's programmers' model, in id order.
inline constexpr TraceMacrocellRow kPtmV1Rows[] = {
    {"REG_PTM_CNTRL", 0x000},
    {"REG_PTM_CONFIG_CODE", 0x004},
    {"REG_PTM_TRIG_EVENT", 0x008},
    {"REG_PTM_STATUS", 0x010},
    {"REG_PTM_SYS_CONFIG", 0x014},
    {"REG_PTM_TRACE_SS_CNTRL", 0x018},
    {"REG_PTM_TRACE_EVENT", 0x020},
    {"REG_PTM_TRACE_CNTRL", 0x024},
    {"REG_PTM_FIFOFULL_LEVEL", 0x02C},
    {"REG_PTM_ADDR_VALUE", 0x040, 1, 8},
    {"REG_PTM_ADDR_ACCESS", 0x080, 1, 8},
    {"REG_PTM_CNTR_RELOAD_VAL", 0x140, 1, 2},
    {"REG_PTM_CNTR_ENABLE", 0x150, 1, 2},
    {"REG_PTM_CNTR_RELOAD_EVENT", 0x160, 1, 2},
    {"REG_PTM_CNTR_VALUE", 0x170, 1, 2},
    {"REG_PTM_SEQ_STATE_TRAN", 0x180, 1, 6},
    {"REG_PTM_CURRENT_SEQ_STATE", 0x19C},
    {"REG_PTM_EXT_OUT_EVENT", 0x1A0, 1, 2},
    {"REG_PTM_CNTXT_ID_VALUE", 0x1B0, 1, 1},
    {"REG_PTM_CNTXT_ID_MASK", 0x1BC},
    {"REG_PTM_SYNCH_FREQUENCY", 0x1E0},
    {"REG_PTM_ID", 0x1E4},
    {"REG_PTM_CONFIG_CODE_EX", 0x1E8},
    {"REG_PTM_EE_INPUT_SELECT", 0x1EC},
    {"REG_PTM_TIMESTAMP_EVENT", 0x1F8},
    {"REG_PTM_AUX_CNTRL", 0x1FC},
    {"REG_PTM_CS_TRACE_ID", 0x200},
    {"REG_PTM_OS_LOCK_ACCESS", 0x300},
    {"REG_PTM_OS_LOCK_STATUS", 0x304},
    {"REG_PTM_DEVICE_PWRDN_STATUS", 0x314},
    {"REG_PTM_MISC_OUTPUT", 0xEDC},
    {"REG_PTM_MISC_INPUT", 0xEE0},
    {"REG_PTM_TRIG", 0xEE8},
    {"REG_PTM_ATB_DATA_0", 0xEEC},
    {"REG_PTM_ATB_CNTRL_2", 0xEF0},
    {"REG_PTM_ATB_ID", 0xEF4},
    {"REG_PTM_ATB_CNTRL_0", 0xEF8},
    {"REG_PTM_INT_MODE_CNTRL", 0xF00},
    {"REG_PTM_AUTH_STATUS", 0xFB8},
    {"REG_PTM_DEVICE_CONFIG", 0xFC8},
    {"REG_PTM_DEVICE_TYPE", 0xFCC},
    {"REG_PTM_PERIPH_ID", 0xFD0, 4, 4},
    {"REG_PTM_PERIPH_ID", 0xFE0, 0, 4},
    {"REG_PTM_COMPONENT_ID", 0xFF0, 0, 4},
};

// A register of a table, its numbered name written out.
struct TraceMacrocellRegister {
    std::string name;
    uint32_t offset;
    bool accessible;
};

// The rows in order, each numbered one written by the format.
template <std::size_t RowCount>
std::vector<TraceMacrocellRegister> ExpandTraceMacrocellRows(const TraceMacrocellRow (&rows)[RowCount],
                                                             const char* numberFormat)
{
    std::vector<TraceMacrocellRegister> table;
    for (const TraceMacrocellRow& row : rows) {
        if (row.count == 0) {
            table.push_back({row.name, row.offset, row.accessible});
            continue;
        }
        for (uint32_t index = 0; index < row.count; ++index) {
            char name[64];
            std::snprintf(name, sizeof name, numberFormat, row.name, static_cast<int>(row.firstNumber + index));
            table.push_back({name, row.offset + index * row.stride, row.accessible});
        }
    }
    return table;
}

}  // namespace TargetOperations
