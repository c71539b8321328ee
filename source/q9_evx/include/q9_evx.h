/* The vector-DSP core's event-triggering driver as the platform library
 * exports it: the records its clients fill and the handle-based Q9_EVX_*
 * functions, which answer as the DSP core's (q5_evx.h). Plain C, fields in
 * the order the driver reads them. Signal and counter events use the DSP
 * core's records. */
#ifndef Q9_EVX_H
#define Q9_EVX_H

#include <stdint.h>

#include "q5_evx.h"

/* The access bundle (target_access.h). */
struct TargetAccess_t;

/* What Q9_EVX_open takes. The bundles are not owned and may be null (the
 * instance then reaches nothing on that path). */
typedef struct Q9EvxOpenParams {
    struct TargetAccess_t* register_access; /* CPU registers by name */
    struct TargetAccess_t* memory_access;   /* memory-mapped registers */
    uint64_t breakpoint_base;               /* the precise-breakpoint block */
    uint64_t unit_base;                     /* the event-triggering unit block */
    uint64_t trace_control_base;            /* the block of TRC_CNTL */
    uint64_t reserved;                      /* not read by the driver */
} Q9EvxOpenParams;

/* A state event: a transition of the unit's state machine. */
typedef struct Q9EvxStateEvent {
    int32_t two_machines;
    int32_t state_flag;
} Q9EvxStateEvent;

/* A bus comparison; the comparator that takes it keeps a copy. */
typedef struct Q9EvxBusCmpEvent {
    int32_t bus;             /* as Q5EvxBusCmpEvent; -1 a comparison without an address bus */
    int32_t comparison;      /* 0 <, 1 <=, 2 ==, 3 >=, 4 >, 5 != */
    uint64_t address;
    int32_t size;
    int32_t privilege_modes; /* six-bit mask, 63 all */
    int32_t access_widths;   /* seven-bit mask of the widths 8 to 512 bits, 127 all */
    int32_t qualifier_flag;
    int32_t range_mark;
    int32_t access_kind;
    int32_t data_qualifier;  /* -1 none, 0 to 4 a data comparison */
    uint64_t data_value;
    uint64_t data_mask;
} Q9EvxBusCmpEvent;

/* An application-context event: the context matches (8-bit value OR 32-bit
 * value) under (8-bit mask OR 32-bit mask); clients fill one pair and leave
 * the other 0. */
typedef struct Q9EvxAppCtxtEvent {
    uint8_t context_value8;
    uint8_t context_mask8;
    uint32_t context_value32;
    uint32_t context_mask32;
} Q9EvxAppCtxtEvent;

/* Which job caused the last halt. */
typedef struct Q9EvxJobStatus {
    int32_t status; /* 0 no job caused the halt, 2 a job did */
    uint64_t pc;    /* program counter of the halt */
    int32_t job;    /* -1 when no job caused the halt */
} Q9EvxJobStatus;

QX_EXPORT_C int32_t Q9_EVX_open(uint32_t* handle, const Q9EvxOpenParams* params);
QX_EXPORT_C int32_t Q9_EVX_close(uint32_t handle);

QX_EXPORT_C int32_t Q9_EVX_define_state_event(uint32_t handle, int32_t* id, const Q9EvxStateEvent* event,
                                              int32_t state);
QX_EXPORT_C int32_t Q9_EVX_define_signal_event(uint32_t handle, int32_t* id, int32_t previous_id,
                                               const Q5EvxSignalEvent* event);
QX_EXPORT_C int32_t Q9_EVX_define_counter_event(uint32_t handle, int32_t* id, const Q5EvxCounterEvent* event,
                                                uint32_t* index);
QX_EXPORT_C int32_t Q9_EVX_define_appctxt_event(uint32_t handle, int32_t* id, const Q9EvxAppCtxtEvent* event);
QX_EXPORT_C int32_t Q9_EVX_define_buscmp_event(uint32_t handle, int32_t* id, const Q9EvxBusCmpEvent* event);
QX_EXPORT_C int32_t Q9_EVX_define_expr(uint32_t handle, int32_t* id, uint32_t operation, int32_t left_id,
                                       int32_t right_id);
QX_EXPORT_C int32_t Q9_EVX_define_action(uint32_t handle, int32_t* id, int32_t action, int32_t argument_id);
QX_EXPORT_C int32_t Q9_EVX_define_job(uint32_t handle, int32_t id, int32_t job);
QX_EXPORT_C int32_t Q9_EVX_program_job(uint32_t handle, int32_t job);
QX_EXPORT_C int32_t Q9_EVX_enable_all_jobs(uint32_t handle);
QX_EXPORT_C int32_t Q9_EVX_disable_all_jobs(uint32_t handle);
QX_EXPORT_C int32_t Q9_EVX_add_job(uint32_t handle, int32_t* job);
QX_EXPORT_C int32_t Q9_EVX_remove_job(uint32_t handle, int32_t job);
QX_EXPORT_C int32_t Q9_EVX_remove_all_jobs(uint32_t handle);
QX_EXPORT_C int32_t Q9_EVX_utility_read_counter(uint32_t handle, uint32_t counter, uint32_t readout[2]);
QX_EXPORT_C int32_t Q9_EVX_utility_job_status(uint32_t handle, Q9EvxJobStatus* status);
QX_EXPORT_C int32_t Q9_EVX_set_precise_bp(uint32_t handle, uint64_t address, uint32_t count, int32_t job);
QX_EXPORT_C bool Q9_EVX_is_precise_bp(uint32_t handle, int32_t job);
QX_EXPORT_C bool Q9_EVX_has_precise_bp(uint32_t handle, bool needs_counter);
/* The unit's trace-end control. */
QX_EXPORT_C int32_t Q9_EVX_set_tend(uint32_t handle);
QX_EXPORT_C int32_t Q9_EVX_clear_tend(uint32_t handle);
QX_EXPORT_C int32_t Q9_EVX_destroy_descriptor(uint32_t handle, const int32_t* id);

#endif /* Q9_EVX_H */
