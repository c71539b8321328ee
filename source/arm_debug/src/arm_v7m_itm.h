// The instrumentation trace macrocell of a microcontroller-class Arm core:
// its trace bus id, stimulus ports, timestamps and DWT packet forwarding.
//
// Before its first use the ITM is prepared: trace is enabled in DEMCR and
// the CoreSight lock is opened. arm_v7m_itm prepares at construction,
// arm_v8m_itm at its first set_trace_id; a failed preparation is retried by
// the next set_trace_id.
#pragma once

#include <cstdint>

#include "arm_resource.h"

class arm_itm_base : public arm_mapped_resource {
public:
    // The register id of ITM_TCR, and its ITMENA bit.
    static constexpr uint32_t trace_control_register = 0;
    static constexpr uint32_t itm_enable = 1u << 0;

    // ITM_TCR's TraceBusID, 1 to 111 (else 2, nothing written). The ITM is
    // disabled around the change when it is enabled; an equal id writes
    // nothing.
    int set_trace_id(uint32_t trace_id);
    // ITM_TPR, then ITM_TER0 to ITM_TER7. Throws std::invalid_argument for a
    // null record.
    int program_stimulus_ports(const arm_debug_v7m_itm_control_t* control);
    // ITM_TCR's timestamp and forwarding bits (11:8, 3 and 1); the others
    // keep their values. Throws std::invalid_argument for a null record.
    int program_timestamps(const arm_debug_v7m_itm_timestamp_t* timestamps);
    // Enables trace in DEMCR (TRCENA) and opens the lock when it is present
    // and locked; sets prepared when every step succeeds, else answers the
    // failed access's code. Also for a trace connection that finds the ITM
    // already prepared: the core may have been reset since.
    int prepare();

protected:
    arm_itm_base(TargetAccess_t* target_access, uint32_t itm_type, uint64_t base_address);

private:
    int unlock();

    uint32_t itm_type;
    bool prepared = false;
};

class arm_v7m_itm : public arm_itm_base {
public:
    arm_v7m_itm(TargetAccess_t* target_access, uint32_t itm_type, uint64_t base_address);
};

class arm_v8m_itm : public arm_itm_base {
public:
    arm_v8m_itm(TargetAccess_t* target_access, uint32_t itm_type, uint64_t base_address);
};
