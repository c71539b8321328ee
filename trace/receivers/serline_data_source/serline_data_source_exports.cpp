// The export of the serial-wire data-source library. There is no
// DestroyDataSource: hosts that look it up find none and leave each source,
// with its chunk, alive until the process ends.
#include <new>

#include "SetUpTraceLogging.h"
#include "export_guard.h"
#include "platform/export.h"
#include "serline_data_source.h"
#include "uLogManager.h"

QX_EXPORT_C Qx::Kel::Trace::CDataSourceBillow* CreateDataSource(const char* configurationFile)
{
    return QX_KEL::GuardedExport("CreateDataSource", nullptr, [configurationFile]() -> Qx::Kel::Trace::CDataSourceBillow* {
        // Without a log the data source works all the same.
        QX_KEL::SetUpTraceLogging();
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "%s: CreateDataSource, config file =%s",
                                                 "SerlineDataSource",
                                                 configurationFile != nullptr ? configurationFile : "");
        return new (std::nothrow) Qx::Kel::Trace::SerlineDataSource();
    });
}
