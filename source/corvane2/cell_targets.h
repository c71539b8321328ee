// The debug-cell targets of the SoC platforms that the second-generation
// device makes under its own rows: the ATB replicator, the trace funnel and
// the cross-trigger interface, the trace buffer router and the TPIU.
#pragma once

#include <string>

#include "soc_target_atbrep.h"
#include "soc_target_cscti.h"
#include "soc_target_cstf.h"
#include "soc_target_tbr.h"
#include "soc_target_tpiu.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;

// The replicator of the Arm cluster (ArmAtbRep_0): port 0 feeds the TPIU,
// port 1 the cluster's trace buffer router.
class TargetAtbRep_t final : public SocCommon::TargetAtbRep_t {
public:
    TargetAtbRep_t(Corvane2Device_t* device, const std::string& name);
};

// A funnel (DebugSSCstf, ArmCstf_0), whose input ports the routes enable
// one by one.
class TargetCsTf_t final : public SocCommon::TargetCsTf_t {
public:
    TargetCsTf_t(Corvane2Device_t* device, const std::string& name);
};

// A cross-trigger interface (CSCTI_<n>); every channel is the
// cross-trigger manager's.
class TargetCsCti_t final : public SocCommon::TargetCsCti_t {
public:
    TargetCsCti_t(Corvane2Device_t* device, const std::string& name);
};

// A trace buffer router (DebugSSTbr, ArmTbr_0): its flush input takes no
// cross trigger, and without an adapter it reports the Arm family with
// revision 37 (kTbrDefaultProcessorId).
class TargetTbr_t final : public SocCommon::TargetTbr_t {
public:
    TargetTbr_t(Corvane2Device_t* device, const std::string& name);
};

// The TPIU, the sink of the Cortex-A15 cores' routes to the external
// receiver: its source attribute is "ZEL Source", and it always reports the
// Arm family with revision 0. No cross trigger reaches its flush input.
class TargetTpiu_t final : public SocCommon::TargetTpiu_t {
public:
    TargetTpiu_t(Corvane2Device_t* device, const std::string& name);
};

}  // namespace Corvane2
}  // namespace EvxTrace
