// What the decoder tests of the pipe factories share: the environment they
// run in and the CPUs they ask for.
#pragma once

#include <string>

#include "config_manager_testing/test_profile.h"
#include "cpu_descriptor.h"
#include "device_numbers.h"
#include "platform/dynamic_library.h"
#include "qx_testing/scoped_environment.h"

namespace PipeFactoryTesting {

const std::string kBin = QX_BIN_DIR;

// The test profile, the installation folder and no failure seams, in place
// before the factory is made.
struct DecoderEnvironment {
    DecoderEnvironment()
    {
        ConfigManagerTesting::TestProfile();
        environment.Set("LUMEN_BIN", kBin);
        // No live session: its CPUs go to the older factory.
        environment.Unset("WKB_CONNECTION_FILE");
        environment.Unset(Platform::kUnloadableLibrariesVariable);
        for (const char* seam : {"DSPSTREAMDECODER_TEST_CREATE", "DATASOURCE_TEST_CREATE", "DATASOURCE_TEST_DESTROY",
                                 "IMAGEFETCH_TEST_CREATE",
                                 "CONFIGMANAGER_TEST_CREATE", "CHIPIDLOOKUP_DATABASE"}) {
            environment.Unset(seam);
        }
    }

    QxTesting::ScopedEnvironment environment;
};

inline Qx::Kel::Trace::CpuDescriptor Cpu(const char* name, std::uint32_t family, std::uint32_t subfamily)
{
    Qx::Kel::Trace::CpuDescriptor cpu;
    cpu.name = name;
    cpu.family = family;
    cpu.subfamily = subfamily;
    return cpu;
}

inline Qx::Kel::Trace::CpuDescriptor CortexM()
{
    return Cpu("Armv7m3_0", EvxTrace::CPU_FAMILY_ARM, EvxTrace::CPU_SUBFAMILY_CORTEX_M);
}

inline Qx::Kel::Trace::CpuDescriptor CortexA()
{
    return Cpu("Armv8a_0", EvxTrace::CPU_FAMILY_ARM, 0);
}

}  // namespace PipeFactoryTesting
