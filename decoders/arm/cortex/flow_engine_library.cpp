/*
 * Finds the engine for a CPU family in the caller's table, loads that library and resolves its
 * functions by name into entry_. All of this happens in the constructor, so a caller that gets an
 * object can use Entry() without checking single pointers. The steps depend on each other: no row
 * means no load, and no load means nothing to bind.
 */
#include "flow_engine_library.h"

#include "decoder_errors.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr int kErrorNoEngineForCpu = 2;
constexpr int kErrorEngineLibrary = 17;

// Function is deduced from the field passed in, so the looked-up address gets that field's type. A
// null address counts as not found.
template <typename Function>
bool Bind(QX_KEL::uDll& library, const char* name, Function& function)
{
    function = library.GetFunction<Function>(name);
    return function != nullptr;
}

}  // namespace

FlowEngineLibrary::FlowEngineLibrary(std::uint32_t familyId, FlowEngineTable table)
{
    const char* name = nullptr;
    // The search stops at the first matching row; a later row for the same family has no effect.
    for (std::size_t i = 0; i < table.count && name == nullptr; ++i) {
        if (table.rows[i].familyId == familyId)
            name = table.rows[i].library;
    }
    if (name == nullptr)
        RaiseDecoderError(kErrorNoEngineForCpu);
    if (!library_.FindAndLoad(name)) {
        LogDecoderError("ARM Decode: Could not load ETM decode engine");
        RaiseDecoderError(kErrorEngineLibrary);
    }
    // Every entry point is bound, so that a partial library fails here.
    bool bound = Bind(library_, FlowEngine::kInit, entry_.init);
    // Bind stands left of && so that it runs even after an earlier failure; the other way round,
    // the remaining lookups would be skipped.
    bound = Bind(library_, FlowEngine::kDestroy, entry_.destroy) && bound;
    bound = Bind(library_, FlowEngine::kGetHistInfo, entry_.getHistInfo) && bound;
    bound = Bind(library_, FlowEngine::kGetHistInfoLongLong, entry_.getHistInfoLongLong) && bound;
    bound = Bind(library_, FlowEngine::kGetHistEnter, entry_.getHistEnter) && bound;
    bound = Bind(library_, FlowEngine::kGetHistEnterLongLong, entry_.getHistEnterLongLong) && bound;
    bound = Bind(library_, FlowEngine::kGetHist, entry_.getHist) && bound;
    bound = Bind(library_, FlowEngine::kGetHistExit, entry_.getHistExit) && bound;
    bound = Bind(library_, FlowEngine::kCancel, entry_.cancel) && bound;
    bound = Bind(library_, FlowEngine::kGetErrorAns, entry_.getErrorAns) && bound;
    if (!bound) {
        LogDecoderError("ARM Decode: Could not initialize ETM DLL procs");
        RaiseDecoderError(kErrorEngineLibrary);
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
