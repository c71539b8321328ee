/* The DSP core's event-triggering driver as the platform library exports
 * it: the records its clients fill, one per kind of event a job is built
 * from, and the handle-based Q5_EVX_* functions. Plain C, fields in the
 * order the driver reads them. The vector-DSP driver takes the signal and
 * counter records as they are (q9_evx.h). */
#ifndef Q5_EVX_H
#define Q5_EVX_H

#include <stdbool.h>
#include <stdint.h>

#include "platform/export.h"

/* The record of access bundle and base address a target opens a driver
 * with (target_access.h). */
struct IpTargetAccess_t;

/* A state event: a transition of the unit's state machine. */
typedef struct Q5EvxStateEvent {
    int32_t reserved; /* not read by the driver */
    int32_t two_machines;
    int32_t state_flag;
} Q5EvxStateEvent;

/* A signal event of an event generator; the generator that takes it keeps a
 * copy. */
typedef struct Q5EvxSignalEvent {
    int32_t category;     /* 0 ordinary; 1 to 4 an event-trace category */
    int32_t mode;         /* the generator's control code, 0 to 4 */
    int32_t extend;       /* 1 adds bit 8 to the control code */
    int32_t signal_class; /* 1, 2 or 3, matched against the generator's class mask */
    int32_t signal;       /* signal number, 0 to 31 */
    uint8_t or_flag;      /* not 0 when several signals form one event */
    int32_t trace_kind;   /* trace kind of the unit's trace control */
} Q5EvxSignalEvent;

/* A counter event; the counter that takes it keeps a copy. */
typedef struct Q5EvxCounterEvent {
    int32_t extended_mode;     /* 0 a plain counter; other modes only counter 0 takes */
    int32_t counter_mode;      /* bits 1..0 of the counter's field */
    int32_t start_stop_select; /* bit 2 of the counter's field */
    int32_t reload_value;      /* written to the reload register when programmed */
} Q5EvxCounterEvent;

/* A bus comparison; the comparator that takes it keeps a copy. */
typedef struct Q5EvxBusCmpEvent {
    int32_t bus;            /* 0 data bus DA0, 1 data bus DA1, 2 program-address bus */
    int32_t comparison;     /* 0 <, 1 <=, 2 ==, 3 >=, 4 >, 5 != */
    uint32_t address;       /* the reference address */
    int32_t size;           /* data size 0 to 3: 8, 16, 32, 64 bits */
    int32_t access_widths;  /* mask of the watched widths, bit 0 8-bit ... bit 3 64-bit */
    int32_t qualifier_flag; /* 1 sets a qualifier bit of the comparator's control */
    int32_t range_mark;     /* 2 marks a comparator of a program-address range */
    int32_t access_kind;    /* 0 reads, 1 anything else */
    int32_t data_qualifier; /* 0 no data comparison, 1 to 4 compare the data value */
    uint64_t data_value;
    uint64_t data_mask;
} Q5EvxBusCmpEvent;

/* Which job caused the last halt. */
typedef struct Q5EvxJobStatus {
    int32_t status; /* 0 no job caused the halt, 2 a job did */
    uint32_t pc;    /* program counter of the halt */
    int32_t job;
} Q5EvxJobStatus;

/* The functions. A handle names one open driver instance of the process;
 * the first open of a process gives 0, the next 1, and a closed handle is
 * never given again. Every function answers a result code of the shared
 * driver table (ip_driver_error.h), the two is_/has_ functions a boolean:
 * 29 (false) for a handle that names no open instance, 25 for a null record
 * or read-out pointer, 2 when an exception stopped the call (7 when memory
 * ran out). Calls on one handle come from one caller at a time; opens,
 * closes and calls on other handles may run on other threads. */

/* The record's base is added to every unit address (0: absolute
 * addresses); a record without a bundle gives an instance that reaches
 * nothing. Nothing is written to the target. */
QX_EXPORT_C int32_t Q5_EVX_open(uint32_t* handle, const struct IpTargetAccess_t* access);
/* Deletes the instance; what is programmed stays in the hardware. */
QX_EXPORT_C int32_t Q5_EVX_close(uint32_t handle);

QX_EXPORT_C int32_t Q5_EVX_define_state_event(uint32_t handle, int32_t* id, const Q5EvxStateEvent* event,
                                              int32_t state);
QX_EXPORT_C int32_t Q5_EVX_define_signal_event(uint32_t handle, int32_t* id, int32_t previous_id,
                                               const Q5EvxSignalEvent* event);
/* index receives which of the two counters took the event. */
QX_EXPORT_C int32_t Q5_EVX_define_counter_event(uint32_t handle, int32_t* id, const Q5EvxCounterEvent* event,
                                                uint32_t* index);
QX_EXPORT_C int32_t Q5_EVX_define_buscmp_event(uint32_t handle, int32_t* id, const Q5EvxBusCmpEvent* event);
/* id is in/out: an operand named by it is replaced by the expression. */
QX_EXPORT_C int32_t Q5_EVX_define_expr(uint32_t handle, int32_t* id, uint32_t operation, int32_t left_id,
                                       int32_t right_id);
QX_EXPORT_C int32_t Q5_EVX_define_action(uint32_t handle, int32_t* id, int32_t action, int32_t argument_id);
/* Binds the chain that ends in the descriptor to the job. */
QX_EXPORT_C int32_t Q5_EVX_define_job(uint32_t handle, int32_t id, int32_t job);
QX_EXPORT_C int32_t Q5_EVX_program_job(uint32_t handle, int32_t job);
QX_EXPORT_C int32_t Q5_EVX_enable_all_jobs(uint32_t handle);
QX_EXPORT_C int32_t Q5_EVX_disable_all_jobs(uint32_t handle);
QX_EXPORT_C int32_t Q5_EVX_add_job(uint32_t handle, int32_t* job);
QX_EXPORT_C int32_t Q5_EVX_remove_job(uint32_t handle, int32_t job);
QX_EXPORT_C int32_t Q5_EVX_remove_all_jobs(uint32_t handle);
/* readout receives the counter's status flag, then its value. */
QX_EXPORT_C int32_t Q5_EVX_utility_read_counter(uint32_t handle, uint32_t counter, uint32_t readout[2]);
QX_EXPORT_C int32_t Q5_EVX_utility_job_status(uint32_t handle, Q5EvxJobStatus* status);
QX_EXPORT_C int32_t Q5_EVX_set_precise_bp(uint32_t handle, uint32_t address, uint32_t count, int32_t job);
QX_EXPORT_C bool Q5_EVX_is_precise_bp(uint32_t handle, int32_t job);
QX_EXPORT_C bool Q5_EVX_has_precise_bp(uint32_t handle, bool needs_counter);
/* The id is read, not written. */
QX_EXPORT_C int32_t Q5_EVX_destroy_descriptor(uint32_t handle, const int32_t* id);

#endif /* Q5_EVX_H */
