// The older factory's library table, grouped by type as the libraries are
// listed for the installation.
#include <cstring>

#include "device_numbers.h"
#include "pipe_factory_impl.h"
#include "receiver_names.h"

namespace {

using EvxTrace::CPU_FAMILY_ARM;
using EvxTrace::CPU_FAMILY_DSP;
using EvxTrace::CPU_FAMILY_MTB;
using EvxTrace::CPU_SUBFAMILY_CORTEX_M;
using EvxTrace::CPU_SUBFAMILY_SYSTRACE;

constexpr const char* kPod = EvxTrace::Trace::kTracePodReceiverName;
constexpr const char* kGen2 = EvxTrace::Trace::kGen2ReceiverName;
constexpr const char* kEtb = EvxTrace::Trace::kEtbReceiverName;
constexpr const char* kVanta = EvxTrace::Trace::kVantaTraceReceiverName;
constexpr const char* kSwo = "SWO Trace";
constexpr const char* kMtb = "MTB";

constexpr std::uint32_t DSP = CPU_FAMILY_DSP;
constexpr std::uint32_t ARM = CPU_FAMILY_ARM;
constexpr std::uint32_t STM = CPU_SUBFAMILY_SYSTRACE;
constexpr std::uint32_t CM = CPU_SUBFAMILY_CORTEX_M;
constexpr std::uint32_t MTB = CPU_FAMILY_MTB;

}  // namespace

const std::array<DllTableRow, 85> DllTable = {{
    {"EMUCD", DLL_CHANNEL_SERVER, kPod, DSP},
    {"EMUCD", DLL_CHANNEL_SERVER, kEtb, DSP},
    {"EMUCD", DLL_CHANNEL_SERVER, kVanta, DSP},
    {"EMUCD", DLL_CHANNEL_SERVER, kEtb, ARM},
    {"EMUCD", DLL_CHANNEL_SERVER, kGen2, ARM},
    {"EMUCD", DLL_CHANNEL_SERVER, kVanta, ARM},
    {"EMUCD", DLL_CHANNEL_SERVER, kEtb, STM},
    {"EMUCD", DLL_CHANNEL_SERVER, kGen2, STM},
    {"EMUCD", DLL_CHANNEL_SERVER, kVanta, STM},
    {"EMUCD", DLL_CHANNEL_SERVER, kPod, STM},
    {"EMUCD", DLL_CHANNEL_SERVER, kPod, CM},
    {"EMUCD", DLL_CHANNEL_SERVER, kSwo, CM},

    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kPod, DSP},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kEtb, DSP},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kVanta, DSP},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kEtb, ARM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kGen2, ARM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kVanta, ARM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kEtb, STM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kGen2, STM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kSwo, CM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kVanta, STM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kGen2, CM},
    {"VedraFileChannelDriver", DLL_FILE_CHANNEL_DRIVER, kVanta, CM},

    {"DspStreamDecoder", DLL_DECODER, kEtb, DSP},
    {"DspStreamDecoder", DLL_DECODER, kPod, DSP},
    {"DspStreamDecoder", DLL_DECODER, kVanta, DSP},
    {"CortexDecoder", DLL_DECODER, kEtb, ARM},
    {"CortexDecoder", DLL_DECODER, kGen2, ARM},
    {"CortexDecoder", DLL_DECODER, kVanta, ARM},
    {"SysStreamDecoder", DLL_DECODER, kPod, STM},
    {"SysStreamDecoder", DLL_DECODER, kEtb, STM},
    {"SysStreamDecoder", DLL_DECODER, kGen2, STM},
    {"SysStreamDecoder", DLL_DECODER, kVanta, STM},
    {"ItmStreamReader", DLL_DECODER, kEtb, CM},
    {"ItmStreamReader", DLL_DECODER, kGen2, CM},
    {"ItmStreamReader", DLL_DECODER, kSwo, CM},
    {"ItmStreamReader", DLL_DECODER, kVanta, CM},
    {"MtbStreamReader", DLL_DECODER, kMtb, MTB},

    {"VedraDataSource", DLL_DATA_SOURCE, kPod, DSP},
    {"OnchipDataSource", DLL_DATA_SOURCE, kEtb, DSP},
    {"VedraDataSource", DLL_DATA_SOURCE, kVanta, DSP},
    {"OnchipDataSource", DLL_DATA_SOURCE, kEtb, ARM},
    {"VedraDataSource", DLL_DATA_SOURCE, kPod, STM},
    {"RivoDataSource", DLL_DATA_SOURCE, kGen2, STM},
    {"OnchipDataSource", DLL_DATA_SOURCE, kEtb, STM},
    {"RivoDataSource", DLL_DATA_SOURCE, kVanta, STM},
    {"SerlineDataSource", DLL_DATA_SOURCE, kSwo, CM},
    {"MtbStreamDataSource", DLL_DATA_SOURCE, kMtb, MTB},

    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kEtb, CM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kGen2, CM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kVanta, CM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kGen2, STM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kEtb, STM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kEtb, ARM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kGen2, ARM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kVanta, ARM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kVanta, STM},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kEtb, DSP},
    {"ZelDataSource", DLL_ZEL_DATA_SOURCE, kVanta, DSP},

    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kPod, DSP},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kEtb, DSP},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kVanta, DSP},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kEtb, ARM},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kGen2, ARM},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kVanta, ARM},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kMtb, ARM},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kPod, STM},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kEtb, STM},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kGen2, STM},
    {"CoffProgramSource", DLL_PROGRAM_DATA_SOURCE, kVanta, STM},

    {"SigprocDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kPod, DSP},
    {"SigprocDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kEtb, DSP},
    {"SigprocDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kVanta, DSP},
    {"CortexDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kEtb, ARM},
    {"CortexDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kGen2, ARM},
    {"MtbStreamDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kMtb, ARM},
    {"SystraceDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kPod, STM},
    {"SystraceDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kEtb, STM},
    {"SystraceDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kGen2, STM},
    {"SystraceDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kVanta, STM},
    {"CortexDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kGen2, CM},
    {"CortexDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kSwo, CM},
    {"CortexDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kVanta, CM},
    {"CortexDeviceConfigManager", DLL_DEVICE_CONFIG_MANAGER, kMtb, MTB},
}};

const DllTableRow* FindDllTableRow(int dllType, std::uint32_t familySupport, const char* receiverSupport)
{
    for (const DllTableRow& row : DllTable) {
        if (row.dllType != dllType) {
            continue;
        }
        int score = familySupport == 0 ? 2 : 1 + (row.familySupport == familySupport ? 1 : 0);
        if (receiverSupport == nullptr || std::strcmp(receiverSupport, row.receiverSupport) == 0) {
            ++score;
        }
        if (score == 3) {
            return &row;
        }
    }
    return nullptr;
}
