// The flow-history engine of one CPU: the engine library chosen by the CPU's
// family id, loaded by name, with its ten entry points bound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flow_engine.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {

// One row of a decoder library's engine table: a CPU family and its engine.
struct FlowEngineRow {
    std::uint32_t familyId;
    const char* library;
};

struct FlowEngineTable {
    const FlowEngineRow* rows;
    std::size_t count;
};

struct FlowEngineEntryPoints {
    FlowEngine::InitFunction init = nullptr;
    FlowEngine::DestroyFunction destroy = nullptr;
    FlowEngine::GetHistInfoFunction getHistInfo = nullptr;
    FlowEngine::GetHistInfoLongLongFunction getHistInfoLongLong = nullptr;
    FlowEngine::GetHistEnterFunction getHistEnter = nullptr;
    FlowEngine::GetHistEnterLongLongFunction getHistEnterLongLong = nullptr;
    FlowEngine::GetHistFunction getHist = nullptr;
    FlowEngine::GetHistExitFunction getHistExit = nullptr;
    FlowEngine::CancelFunction cancel = nullptr;
    FlowEngine::GetErrorAnsFunction getErrorAns = nullptr;
};

class FlowEngineLibrary {
public:
    // Raises decoder error 2 for a family without an engine row (nothing is
    // loaded), 17 when the library does not load or lacks an entry point.
    FlowEngineLibrary(std::uint32_t familyId, FlowEngineTable table);
    ~FlowEngineLibrary() = default;

    FlowEngineLibrary(const FlowEngineLibrary&) = delete;
    FlowEngineLibrary& operator=(const FlowEngineLibrary&) = delete;

    const FlowEngineEntryPoints& Entry() const { return entry_; }

private:
    QX_KEL::uDll library_;
    FlowEngineEntryPoints entry_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
