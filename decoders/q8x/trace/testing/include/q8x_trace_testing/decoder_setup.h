// How the tests and benchmarks open Q8xDecoder.so through DecoderHost: the
// CPU Q8x_0 of the vector-DSP family over a data source, a program image (or
// none) and a configuration manager.
#pragma once

#include "data_source.h"
#include "decoder_testing/decoder_host.h"
#include "device_config_manager.h"
#include "host_cpu_ids.h"
#include "program_data_source.h"

namespace q8xtesting {

inline DecoderTesting::DecoderSetup Q8xDecoderSetup(Qx::Kel::Trace::CDataSourceBillow* dataSource,
                                                    Qx::Kel::Trace::CProgramDataSource* programData,
                                                    Qx::Kel::Trace::CDeviceConfigManager* configManager)
{
    DecoderTesting::DecoderSetup setup;
    setup.cpu.name = "Q8x_0";
    setup.cpu.cpuId = Qx::Kel::Trace::HostCpuId::kQ8xFamily;
    setup.dataSource = dataSource;
    setup.programData = programData;
    setup.configManager = configManager;
    return setup;
}

}  // namespace q8xtesting
