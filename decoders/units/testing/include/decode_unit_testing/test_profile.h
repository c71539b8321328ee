// The trace folders of the units made in a test lie in a profile folder of
// its own, with the trace log off; the variables come back afterwards.
#pragma once

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"

namespace DecodeUnitTesting {

class TestProfile {
public:
    TestProfile()
    {
        environment_.Set("USERPROFILE", folder_.Path().string());
        for (const char* variable : {"QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", "QX_TRACE_DATA_DIR",
                                     "QX_TRACE_SETTINGS_DIR", "QX_TRACE_DEBUGCLIENT_PID"}) {
            environment_.Unset(variable);
        }
    }
    QxTesting::ScopedEnvironment& Environment() { return environment_; }
    const QxTesting::TemporaryFolder& Folder() const { return folder_; }

private:
    QxTesting::TemporaryFolder folder_;
    QxTesting::ScopedEnvironment environment_;
};

}  // namespace DecodeUnitTesting
