/* The records of the vector-DSP core's event-triggering driver that its
 * clients fill. Plain C, fields in the order the driver reads them. Signal
 * and counter events use the DSP core's records (q5_evx.h). */
#ifndef Q9_EVX_H
#define Q9_EVX_H

#include <stdint.h>

#include "q5_evx.h"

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

#endif /* Q9_EVX_H */
