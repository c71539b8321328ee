// What the tests over the real data-server gateway in build/bin share: the
// front end's gateway proxy starts it from COMMON_SCANLIB, and the probe
// stand-in inside it is set up by its scenario file. Each such test holds
// the CTest lock rivo_gateway_ports.
#pragma once

#include <string>

#include "front_end.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace CaptureTesting {

// A folder with the stand-in's scenario, its log "log" (when kept) and the
// property file "rivo.props", and the environment that points the gateway
// and the stand-in at them, without trace logging.
class GatewayFiles {
public:
    GatewayFiles(const std::string& scenario, const std::string& properties, bool keepLog = false)
    {
        environment.Set("COMMON_SCANLIB", QX_BIN_DIR);
        environment.Set("RIVO_SIM_SCENARIO", folder / "scenario");
        if (keepLog) {
            environment.Set("RIVO_SIM_LOG", folder / "log");
        } else {
            environment.Unset("RIVO_SIM_LOG");
        }
        environment.Unset("QX_TRACE_LOGGING");
        QxTesting::WriteFile(folder / "scenario", scenario);
        QxTesting::WriteFile(folder / "rivo.props", properties);
    }

    // The channel's files "cap..." in the folder, its settings applied from
    // the property file.
    void ApplyTo(QX_KEL::RIVO::CLIENT::FrontEndChannel& channel) const
    {
        channel.setProperty("file", (folder / "cap").c_str());
        channel.setProperty("propsFile", (folder / "rivo.props").c_str());
        channel.applySettings();
    }

    QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
};

}  // namespace CaptureTesting
