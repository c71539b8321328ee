/*
 * Turns the name of a model kind into a placed model. MakeModel looks the name up in kKinds and
 * calls the function beside it with the placement and the parsed parameters; a name not in the
 * table goes to MakeSystraceModule. The small functions here give models that are built by
 * constructor the signature the table needs. A std::invalid_argument thrown for a bad parameter
 * passes through to the caller of MakeModel.
 */
#include "models/model_kinds.h"

#include <cstdint>
#include <stdexcept>

#include "models/arm_trace_units.h"
#include "models/dsp_trace_units.h"
#include "models/coresight_cells.h"
#include "models/debug_resource_manager.h"
#include "models/embedded_trace_buffer.h"
#include "models/evx_unit.h"
#include "models/gtc.h"
#include "models/ownership.h"
#include "models/pll_controller.h"
#include "models/system_trace_masters.h"
#include "models/system_trace_modules.h"
#include "models/system_trace_sources.h"
#include "models/tpiu.h"
#include "models/trace_buffer_router.h"
#include "models/trace_formatters.h"
#include "models/vision_debug.h"
#include "models/word_models.h"

namespace EmuTgtLinkSimulation {

namespace {

// Words that are plain memory but for the test's faults and watch: a cell
// whose behaviour a test gives it.
std::unique_ptr<Model> MakeCell(const ModelPlacement& placement, const ModelParameters& parameters)
{
    const uint64_t span = parameters.Get("span", 4);
    // Tested as 64 bits, before the cast below could cut a large number down to a valid one. A
    // span of 6 is refused; 0x100000 itself is allowed.
    if (span == 0 || span % 4 != 0 || span > 0x100000) {
        throw std::invalid_argument("a cell's span is a whole number of words up to 1 MiB");
    }
    return std::make_unique<Model>(placement, static_cast<uint32_t>(span));
}

// The parameters are unnamed because none are read: any that are given are ignored without an
// error.
std::unique_ptr<Model> MakeEtmv4(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<Etmv4Model>(placement);
}

std::unique_ptr<Model> MakeEtmv3(const ModelPlacement& placement, const ModelParameters& parameters)
{
    // GetWord throws when config does not fit 32 bits; without the parameter the model's own
    // default applies.
    return std::make_unique<Etmv3Model>(placement, parameters.GetWord("config", Etmv3Model::kDefaultConfiguration));
}

std::unique_ptr<Model> MakePtm(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<PtmModel>(placement);
}

std::unique_ptr<Model> MakeQ9Transmitter(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<Q9Transmitter>(placement);
}

// make is a plain function pointer, so a factory has to take exactly these two arguments, even if
// it uses only the placement.
struct Kind {
    const char* name;
    std::unique_ptr<Model> (*make)(const ModelPlacement&, const ModelParameters&);
};

// Searched from the top, and the first match wins: a second entry with the same name would not be
// reached. The order matters in no other way.
const Kind kKinds[] = {
    {"cell", &MakeCell},
    {"etmv3", &MakeEtmv3},
    {"etmv4", &MakeEtmv4},
    {"ptm", &MakePtm},
    {"q9-transmitter", &MakeQ9Transmitter},
    {"coresight-cell", &MakeCoreSightCell},
    {"atb-replicator", &MakeAtbReplicator},
    {"trace-funnel", &MakeTraceFunnel},
    {"cti", &MakeCrossTrigger},
    {"tpiu", &MakeTpiu},
    {"tbr", &MakeTraceBufferRouter},
    {"gtc", &MakeGtc},
    {"ownership", &MakeOwnership},
    {"partition", &MakePartition},
    {"tallyset", &MakeTallySet},
    {"bwt2", &MakeBwt2},
    {"ringacc", &MakeRingAcc},
    {"trace-aggregator", &MakeTraceAggregator},
    {"stm500", &MakeStm500},
    {"mipi-stm", &MakeMipiStm},
    {"pll-controller", &MakePllController},
    {"drm", &MakeDebugResourceManager},
    {"xetb", &MakeEmbeddedTraceBuffer},
    {"dtf", &MakeDataTraceFormatter},
    {"vell5-dtf", &MakeVell5Formatter},
    {"radtf", &MakeAdtf},
    {"read-only-bits", &MakeReadOnlyBits},
    {"write-mask", &MakeWriteMask},
    {"coresight-lock", &MakeCoreSightLock},
    {"status-follows-control", &MakeStatusFollowsControl},
    {"os-lock", &MakeOsLock},
    {"evx-unit", &MakeEvxUnit},
    {"vision-debug", &MakeVisionDebug},
};

}  // namespace

std::unique_ptr<Model> MakeModel(const std::string& kind, const ModelPlacement& placement,
                                 const ModelParameters& parameters)
{
    for (const Kind& entry : kKinds) {
        if (kind == entry.name) {
            return entry.make(placement, parameters);
        }
    }
    // Reached only when no entry matches, so a name in the table takes precedence over the same
    // name there. The kind is passed along because that function has to tell its own kinds apart.
    return MakeSystraceModule(kind, placement, parameters);
}

}  // namespace EmuTgtLinkSimulation
