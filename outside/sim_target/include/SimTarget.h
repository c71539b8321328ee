/* The simulated microcontroller (build/bin/sim_target.so): one Cortex-M part
 * per name, shared by every stand-in of the process that reaches a target
 * (the D2XX driver's wire, the board's USB link). Its debug port answers as
 * an SW-DP and a JTAG-DP (ADIv5) with one MEM-AP, which reaches the part's
 * memory map, its flash controller and its core's debug registers; its core
 * runs Thumb-16 code while the debugger reaches the bus. Options, the memory
 * map, the flash controller, the core and its resets, the access log and the
 * scenario file are described in outside/sim_target/README.md.
 *
 * All functions take the instance from SimTarget_Get and are safe from any
 * thread; a null instance is refused (-1, 1 or nothing done). Numbers are
 * little-endian; a bus access's value is right-aligned (a byte in bits 7:0
 * whatever its address). */
#pragma once

#include <stdint.h>

#include "platform/export.h"

typedef struct SimTarget SimTarget;

/* SW-DP acknowledgements, as the three ack bits read (bit 0 first). */
#define SIM_TARGET_ACK_OK 1u
#define SIM_TARGET_ACK_WAIT 2u
#define SIM_TARGET_ACK_FAULT 4u

/* JTAG-DP instructions whose data registers the part holds. */
#define SIM_TARGET_IR_ABORT 8u
#define SIM_TARGET_IR_DPACC 10u
#define SIM_TARGET_IR_APACC 11u
#define SIM_TARGET_IR_IDCODE 14u

/* The instance of that name, made at its first use (with the options'
 * defaults and then SIM_TARGET_SCENARIO's file) and kept for the process;
 * null for a null name. */
QX_EXPORT_C SimTarget* SimTarget_Get(const char* name);
/* As new: the options' defaults, memory at power-on, the debug port
 * unpowered, no injected acknowledgement, no bus-error range, an empty log;
 * then the scenario file again. */
QX_EXPORT_C void SimTarget_Reset(SimTarget* target);
/* 0, or -1 for an unknown name or a value the option cannot take. */
QX_EXPORT_C int32_t SimTarget_SetOption(SimTarget* target, const char* name, uint32_t value);

/* Raw bytes of the memory map, read-only regions included, without the log
 * or a bus error: 0, or -1 (nothing moved) when a byte lies outside every
 * region. */
QX_EXPORT_C int32_t SimTarget_Poke(SimTarget* target, uint32_t address, const uint8_t* bytes, uint32_t count);
QX_EXPORT_C int32_t SimTarget_Peek(SimTarget* target, uint32_t address, uint8_t* bytes, uint32_t count);

/* The access port's bus access, logged: size 1, 2 or 4 at an address
 * aligned to it (the core's registers: 4). 0, or 1 for a bus error (an
 * unmapped or unaligned address, another size, or the bus-error range); a
 * failed read gives 0. A running core first executes `run-rate`
 * instructions. */
QX_EXPORT_C int32_t SimTarget_BusRead(SimTarget* target, uint32_t address, uint32_t size, uint32_t* value);
QX_EXPORT_C int32_t SimTarget_BusWrite(SimTarget* target, uint32_t address, uint32_t size, uint32_t value);

/* After `skip` transfers the next `count` are answered `ack` and not
 * carried out. A transfer is an SW-DP request with a good parity, or a
 * JTAG-DP DPACC or APACC capture. JTAG answers WAIT as 1 and any other ack
 * but OK as the three bits given (4: a protocol error). */
QX_EXPORT_C void SimTarget_InjectAck(SimTarget* target, uint32_t ack, uint32_t skip, uint32_t count);
/* Bus accesses from first to last (inclusive) fail; first > last: none. */
QX_EXPORT_C void SimTarget_SetBusError(SimTarget* target, uint32_t first, uint32_t last);

/* The log, a line per bus access ("R4 e000edf0 00030003", "W1 20000003
 * 000000ab", " !" after one that failed), copied as lines ended by "\n" and
 * cut to fit the capacity with its terminator; the whole log's length. */
QX_EXPORT_C uint32_t SimTarget_AccessLog(SimTarget* target, char* buffer, uint32_t capacity);
QX_EXPORT_C void SimTarget_ClearLog(SimTarget* target);

/* The core. SimTarget_Advance executes up to `count` instructions while it
 * runs. A register by its DCRSR selector (0-12 r0-r12, 13 SP, 14 LR, 15 PC,
 * 16 xPSR, 17 MSP (SP too), 18-20, 33, 64-95): the value, 0 for another
 * selector; setting it gives 0, or -1 for another selector. */
QX_EXPORT_C void SimTarget_Advance(SimTarget* target, uint32_t count);
QX_EXPORT_C uint32_t SimTarget_GetCoreRegister(SimTarget* target, uint32_t selector);
QX_EXPORT_C int32_t SimTarget_SetCoreRegister(SimTarget* target, uint32_t selector, uint32_t value);
/* 1 while the core is halted, else 0. */
QX_EXPORT_C int32_t SimTarget_IsHalted(SimTarget* target);
/* The part's reset pin nSRST (the D2XX driver's stand-in drives it): level 0
 * holds the part in reset (its core does not run, DHCSR shows S_RESET_ST);
 * the rising edge is a system reset. */
QX_EXPORT_C void SimTarget_ResetPin(SimTarget* target, int32_t level);

/* The wire's side (the D2XX driver's stand-in).
 *
 * SW-DP: a request of good parity, its 8 bits as sampled (bit 0 the start
 * bit). Answers the ack, and for an OK read the data (an access-port read
 * gives the previous one's result and posts its own). A write answered OK
 * takes its data with SimTarget_SwdWriteData. */
QX_EXPORT_C uint32_t SimTarget_SwdRequest(SimTarget* target, uint8_t request, uint32_t* data);
QX_EXPORT_C void SimTarget_SwdWriteData(SimTarget* target, uint32_t data);
/* JTAG-DP: the data register of the instruction captured (Capture-DR) and
 * updated (Update-DR). DPACC and APACC capture the previous transaction's
 * ack in bits 2:0 (2 OK, 1 WAIT) and its read data in bits 34:3, and take
 * RnW in bit 0, address bits 3:2 in bits 2:1 and the data in bits 34:3; a
 * scan captured with WAIT drops its request. IDCODE captures the JTAG
 * IDCODE; ABORT takes its data in bits 34:3. */
QX_EXPORT_C uint64_t SimTarget_JtagCapture(SimTarget* target, uint32_t instruction);
QX_EXPORT_C void SimTarget_JtagUpdate(SimTarget* target, uint32_t instruction, uint64_t value);
