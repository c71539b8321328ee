/* The records of the DSP core's event-triggering driver that its clients
 * fill: one per kind of event a job is built from. Plain C, fields in the
 * order the driver reads them. The vector-DSP driver takes the signal and
 * counter records as they are (q9_evx.h). */
#ifndef Q5_EVX_H
#define Q5_EVX_H

#include <stdint.h>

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

#endif /* Q5_EVX_H */
