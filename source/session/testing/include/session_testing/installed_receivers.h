// A temporary LUMEN_BIN with the receiver database of the session tests
// (source/session/tests/data/trace_server_config.xml): "ETB", "Vanta Trace"
// and "None", each library present as an empty file. A channel server reads
// it on its first need of the receivers.
#pragma once

#include <filesystem>

#include "platform/dynamic_library.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace SessionTesting {

// Receiver indexes in the database's order.
constexpr int kEtbIndex = 0;
constexpr int kVantaIndex = 1;
constexpr int kNoneIndex = 2;
constexpr int kReceiverCount = 3;

class InstalledReceivers {
public:
    InstalledReceivers()
    {
        std::filesystem::copy_file(QX_SESSION_TEST_DATA "/trace_server_config.xml",
                                   folder_ / "trace_server_config.xml");
        for (const char* library : {"EtbRcvr", "VantaRcvr"}) {
            QxTesting::WriteFile(folder_ / Platform::LibraryFileName(library), "");
        }
        environment_.Set("LUMEN_BIN", folder_.Path().string());
    }

private:
    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
};

}  // namespace SessionTesting
