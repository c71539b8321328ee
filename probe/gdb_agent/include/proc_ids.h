// The processor ids of the agent's devices: the ids the host's debugger
// drivers report for those kinds (KtfDriver.h's numbering), one per row of
// the board's device-type table, and the Fernlo probe's own.
#pragma once

#include <cstdint>
#include <string>

#include "KtfDriver.h"

namespace PYL_GDB_AGENT {

using Ktf::DriverId;
using Ktf::kFamilyAccelerator;
using Ktf::kFamilyArm;
using Ktf::kFamilyCsChild;
using Ktf::kFamilyDebugPort;
using Ktf::kFamilyDsp;
using Ktf::kFamilyRouter;
using Ktf::kFamilyRsc32;

// Arm cores and their trace parts, by part.
constexpr uint32_t PROC_ID_ARM7XX = DriverId(kFamilyArm, 1, 0, 0);
constexpr uint32_t PROC_ID_ARM9XX = DriverId(kFamilyArm, 2, 0, 0);
constexpr uint32_t PROC_ID_ARM11XX = DriverId(kFamilyArm, 3, 0, 0);
constexpr uint32_t PROC_ID_ETB11 = DriverId(kFamilyArm, 4, 0, 0);
constexpr uint32_t PROC_ID_CORTEX_A9 = DriverId(kFamilyArm, 9, 0, 0);
constexpr uint32_t PROC_ID_CORTEX_A8 = DriverId(kFamilyArm, 12, 0, 0);
constexpr uint32_t PROC_ID_CORTEX_RXX = DriverId(kFamilyArm, 13, 0, 0);
constexpr uint32_t PROC_ID_CORTEX_MXX = DriverId(kFamilyArm, 14, 0, 0);
constexpr uint32_t PROC_ID_CORTEX_A15 = DriverId(kFamilyArm, 15, 0, 0);
constexpr uint32_t PROC_ID_CS_TFI = DriverId(kFamilyArm, 35, 0, 0);
constexpr uint32_t PROC_ID_CS_ETB = DriverId(kFamilyArm, 37, 0, 0);
constexpr uint32_t PROC_ID_CS_STM = DriverId(kFamilyArm, 38, 0, 0);
constexpr uint32_t PROC_ID_CS_ADTF = DriverId(kFamilyArm, 48, 0, 0);
// Debug ports.
constexpr uint32_t PROC_ID_CS_DAP_PC = DriverId(kFamilyDebugPort, 0, 0, 0);
constexpr uint32_t PROC_ID_CS_DAP = DriverId(kFamilyDebugPort, 1, 0, 0);
// JTAG routers, by part and variant.
constexpr uint32_t PROC_ID_TAPSEL_A = DriverId(kFamilyRouter, 0, 0, 0);
constexpr uint32_t PROC_ID_TAPSEL_B = DriverId(kFamilyRouter, 1, 0, 0);
constexpr uint32_t PROC_ID_TAPSEL_C = DriverId(kFamilyRouter, 2, 0, 0);
constexpr uint32_t PROC_ID_TAPSEL_C_EASY = DriverId(kFamilyRouter, 2, 1, 0);
constexpr uint32_t PROC_ID_TAPSEL_D = DriverId(kFamilyRouter, 3, 0, 0);
constexpr uint32_t PROC_ID_TAPSEL_D_EASY = DriverId(kFamilyRouter, 3, 1, 0);
// DSP cores, the part their place in the list.
constexpr uint32_t PROC_ID_QDSP_QAX = DriverId(kFamilyDsp, 0, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QBX = DriverId(kFamilyDsp, 1, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QCX = DriverId(kFamilyDsp, 2, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QDX = DriverId(kFamilyDsp, 3, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QEXX = DriverId(kFamilyDsp, 4, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QFXX = DriverId(kFamilyDsp, 5, 0, 0);
constexpr uint32_t PROC_ID_QDSP_Q2XX = DriverId(kFamilyDsp, 6, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QGXX = DriverId(kFamilyDsp, 7, 0, 0);
constexpr uint32_t PROC_ID_QDSP_Q1XX = DriverId(kFamilyDsp, 8, 0, 0);
constexpr uint32_t PROC_ID_QDSP_Q1PLUS = DriverId(kFamilyDsp, 9, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QHA = DriverId(kFamilyDsp, 10, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QHB = DriverId(kFamilyDsp, 11, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QHC = DriverId(kFamilyDsp, 12, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QJA = DriverId(kFamilyDsp, 13, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QJB = DriverId(kFamilyDsp, 14, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QJC = DriverId(kFamilyDsp, 15, 0, 0);
constexpr uint32_t PROC_ID_QDSP_QJD = DriverId(kFamilyDsp, 16, 0, 0);
constexpr uint32_t PROC_ID_QDSP_Q3A = DriverId(kFamilyDsp, 17, 0, 0);
constexpr uint32_t PROC_ID_QDSP_Q3PLUS = DriverId(kFamilyDsp, 18, 0, 0);
constexpr uint32_t PROC_ID_QDSP_Q3B = DriverId(kFamilyDsp, 19, 0, 0);
constexpr uint32_t PROC_ID_QDSP_Q5XX = DriverId(kFamilyDsp, 20, 0, 0);
// Accelerator and co-processor cores.
constexpr uint32_t PROC_ID_IME = DriverId(kFamilyAccelerator, 0, 0, 0);
constexpr uint32_t PROC_ID_ILF = DriverId(kFamilyAccelerator, 1, 0, 0);
constexpr uint32_t PROC_ID_VXA_CALC3 = DriverId(kFamilyAccelerator, 2, 0, 0);
constexpr uint32_t PROC_ID_VXA_ECD3 = DriverId(kFamilyAccelerator, 3, 0, 0);
constexpr uint32_t PROC_ID_VXA_ILF3 = DriverId(kFamilyAccelerator, 4, 0, 0);
constexpr uint32_t PROC_ID_VXA_IME3 = DriverId(kFamilyAccelerator, 5, 0, 0);
constexpr uint32_t PROC_ID_VXA_IPE3 = DriverId(kFamilyAccelerator, 6, 0, 0);
constexpr uint32_t PROC_ID_VXA_MC3 = DriverId(kFamilyAccelerator, 7, 0, 0);
constexpr uint32_t PROC_ID_FCU = DriverId(kFamilyAccelerator, 8, 0, 0);
constexpr uint32_t PROC_ID_YMU = DriverId(kFamilyAccelerator, 9, 0, 0);
// The single-value families.
constexpr uint32_t PROC_ID_CS_CHILD = DriverId(kFamilyCsChild, 0, 0, 0);
constexpr uint32_t PROC_ID_RSC32 = DriverId(kFamilyRsc32, 0, 0, 0);
// The one device of a Fernlo board, a family no driver reports.
constexpr uint32_t kFamilyFernlo = 8;
constexpr uint32_t PROC_ID_FERNLO = DriverId(kFamilyFernlo, 0, 0, 0);

// The PROC_ID_ of a driver's reported id (its revision is not looked at, nor
// its variant but for the routers); 0, with the line "Unknown device id:
// 0x...", for an id without a row.
uint32_t ProcIdOfDriverId(uint32_t driverId);

// The upper-case row name of a PROC_ID_ ("CORTEX_MXX"; both A8 and A9 are
// "CORTEX_A8"); "UNKNOWN", with the "Unknown device id" line, for another.
std::string ProcessorTypeName(uint32_t procId);

// The PROC_ID_ of a lower-case device-type name of the board's table, 0 for
// none ("cortex_axx" has no single id).
uint32_t ProcIdOfTypeName(const std::string& lowerCaseType);

// Whether the agent serves a device of that kind: the kinds with a register
// map.
bool IsSupportedProcessor(uint32_t procId);

}  // namespace PYL_GDB_AGENT
