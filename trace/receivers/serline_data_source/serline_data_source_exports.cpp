// The export of the serial-wire data-source library. There is no
// DestroyDataSource: hosts that look it up find none, and the library keeps
// each source it made, with its chunk, until the process ends.
#include <memory>
#include <mutex>
#include <vector>

#include "SetUpTraceLogging.h"
#include "export_guard.h"
#include "platform/export.h"
#include "serline_data_source.h"
#include "uLogManager.h"

namespace {

struct MadeSources {
    std::mutex lock;
    std::vector<std::unique_ptr<Qx::Kel::Trace::SerlineDataSource>> sources;
};

// Never destroyed: a host may still read a source while the process ends.
MadeSources& Made()
{
    static MadeSources& made = *new MadeSources;
    return made;
}

}  // namespace

QX_EXPORT_C Qx::Kel::Trace::CDataSourceBillow* CreateDataSource(const char* configurationFile)
{
    return QX_KEL::GuardedExport("CreateDataSource", nullptr, [configurationFile]() -> Qx::Kel::Trace::CDataSourceBillow* {
        // Without a log the data source works all the same.
        QX_KEL::SetUpTraceLogging();
        QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "%s: CreateDataSource, config file =%s",
                                                 "SerlineDataSource",
                                                 configurationFile != nullptr ? configurationFile : "");
        MadeSources& made = Made();
        const std::lock_guard<std::mutex> guard(made.lock);
        made.sources.reserve(made.sources.size() + 1);
        made.sources.push_back(std::make_unique<Qx::Kel::Trace::SerlineDataSource>());
        return made.sources.back().get();
    });
}
