// Seams of the target-access stand-in for tests: the models of debug cells
// that sit over a simulated processor's words, and the boards simulated as
// one of the SoCs the simulation knows. The processors they sit on, their
// hooks, faults and access log are in EmuTgtLinkTesting.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"

// A hook of a model's watch (EmuTgtLinkTest_WatchModel), called after the
// model's own behaviour with the offset of the word in the model's block and
// the word the read answers, or the write stores, which it may change. A
// result other than 0 ends the adapter call with it.
using EmuTgtLinkTest_ModelWatch_t = int (*)(void* context, uint32_t offset, uint32_t* value);

// Kinds of EmuTgtLinkTest_FailModelWord.
constexpr int kEmuTgtLinkModelFailRead = 1;   // every read of the word answers value
constexpr int kEmuTgtLinkModelFailWrite = 2;  // every write of the word answers value
constexpr int kEmuTgtLinkModelStick = 3;      // the next value writes do not take (~0u: none does)

// What an access of a word that a strict model's cell does not have answers,
// as the bus does.
constexpr int kEmuTgtLinkBusError = 0x7B;
// What a model's own failed access answers (the TPIU's failed start write),
// and the faces' default for a failed word.
constexpr int kEmuTgtLinkModelFault = 0x7E;

// Models of debug cells, owned by the simulation.
//
// A model sits over the register block of a cell on a page of a simulated
// processor: the words stay that processor's memory, and the model acts on
// every adapter read and write of them as the cell would (a router captures
// into its buffer, a lock opens with its key, ...). Models of every kind
// share a lock, so they run one at a time; a reset of the processor removes
// the models placed on it. The kinds, their parameters ("name=value;...",
// decimal or 0x hexadecimal; a parameter that names a word fits 32 bits) and
// the names their values and data are set and read by. Values are read and
// set unless marked (read) or (set); flags are 0 or 1; a value out of its
// range is refused. Every kind takes the parameter strict: with strict=1 an
// access of a word of the block that the cell does not have answers
// kEmuTgtLinkBusError (the words listed for the kind; by default such a
// word is plain memory).
//
//   "cell": plain words but for the test's faults and watch.
//       span: bytes of the block (4).
//   "coresight-cell": a 4 KiB CoreSight block: the management registers
//       from 0xF00 (CLAIMSET 0xFA0 reads the implemented claim tags,
//       CLAIMCLR 0xFA4 those set; writes set or clear implemented tags;
//       LOCKACCESS 0xFB0, LOCKSTATUS 0xFB4, DEVID 0xFC8, DEVTYPE 0xFCC,
//       PIDR0 0xFE0, PIDR1 0xFE4), locked until the key 0xC5ACCE55.
//       devType, devId, pidr0, pidr1: the identification (0);
//       ownWords: the cell's registers, that many words from 0 (0).
//       Values: lock (0 not implemented: LOCKSTATUS 0b00; 1 open: 0b01;
//       2 locked until the key: 0b11 until the key is written to
//       LOCKACCESS, then 0b01, and any other value locks it again; 3 stays
//       locked: 0b11 whatever is written), claimTags (those set, 0),
//       implementedClaimTags (0xF).
//   "atb-replicator": a CoreSight cell, DEVTYPE 0x22, DEVID the master
//       ports, IDFILTER0 0x000 and IDFILTER1 0x004. ports (2). Values as
//       "coresight-cell".
//   "trace-funnel": a CoreSight cell, DEVTYPE 0x12, DEVID the input ports,
//       CTRL 0x000 and PRIORITY 0x004. ports (8). Values as
//       "coresight-cell".
//   "cti": a CoreSight cell, DEVTYPE 0x14, DEVID bits 19:16 the channels
//       and 15:8 the triggers; CTICONTROL 0x000, CTIINTACK 0x010 to
//       CTIOUTEN31 0x11C, CTITRIGINSTATUS 0x130 to ASICCTL 0x144, whose
//       status registers read what is set in them. channels (4, up to 15),
//       triggers (8, up to 32). Values as "coresight-cell" and trigger (0 to
//       31), channelsRaised (read: the channels an event on that trigger
//       input raises, its CTIINEN while CTICONTROL enables the CTI),
//       channelsReaching (read: the channels whose events reach that
//       trigger output, its CTIOUTEN while the CTI is enabled).
//   "tpiu": a CoreSight cell, DEVTYPE 0x11, part number 0x912, port sizes
//       1 to 32, every trigger mode, all test patterns; registers 0x000 to
//       0x004, 0x010 (the asynchronous clock prescaler), 0x0F0, 0x100 to
//       0x108, 0x200 to 0x208, 0x300 to 0x308 and 0x400 to 0x404. The formatter, stopped at first, starts when FFCR
//       (0x304) is written with EnFTC set and StopFl clear, and stops when a
//       flush completes while StopFl is set; a manual flush (FFCR bit 6)
//       completes at once and the bit clears itself. FFSR (0x300) shows the
//       formatter stopped (bit 1) and a flush in progress (bit 0). Values as
//       "coresight-cell" and running (flag), stuckStart (flag: the formatter
//       never starts), stuckFlush (flag: a flush never completes),
//       restartAfterReads (a formatter stopped by a flush shows stopped for
//       that many FFSR reads, then runs again), failStartWrite (flag: the
//       FFCR writes after the next one that does not start the formatter
//       answer kEmuTgtLinkModelFault), flushInCti (the id of the "cti" model
//       whose trigger output drives the flush-in, 0 for none),
//       flushInTrigger (that output), channelEvent (set: an event on these
//       channels of the cross-trigger matrix; where the CTI routes it to the
//       flush-in and FFCR flushes on flush-in (bit 4), it flushes, and stops
//       the formatter when FFCR stops on flush), flushedIn (read: whether
//       the last channel event reached the flush-in; never through a CTI
//       that is gone).
//   "tbr": the trace buffer router: a CoreSight cell, DEVTYPE 0x21, the lock
//       open, and a RAM buffer of (2 << code) << 8 words (none for code 0)
//       behind RAMSZ 0x004, STAT 0x00C, RAMRDAT 0x010, RAMRPTR 0x014,
//       RAMWPTR 0x018, TRGCNT 0x01C, CTRL 0x020, OUTLVL 0x100 to SEQCNTL
//       0x10C, the interrupt registers 0x128 to 0x130, OPSTAT 0x300 and
//       OPCTRL 0x304. RAMRDAT reads the word at RAMRPTR and moves the
//       pointer on, wrapping at the end; a capture writes at RAMWPTR and
//       sets STAT bit 0 when the buffer wraps; a CTRL write with bit 2
//       (buffer reset) zeroes both pointers and clears STAT bits 0 and 6;
//       OPCTRL's flush requests (bits 6 and 16) read clear after the write.
//       partNumber (PIDR0 and PIDR1, 0), ramSizeCode (3, up to 12). Values
//       as "coresight-cell" and size (read: the buffer's words),
//       ramSizeCode (set while capture is disabled: the router built with
//       another RAM, empty, RAMSZ reading the code; up to 12),
//       enableDelay (CTRL bit 0 takes a written value only after that many
//       CTRL reads), flushStuck (flag: the flush requests stay). Data:
//       preload (set: words from word 0 on), ram (read: the buffer's
//       words), capture (set: words), captureBytes (set: a byte stream, four
//       bytes a word, a last part word filled with zeros), attachByName
//       (set: the name of a simulated processor on which the router answers
//       too: every register by its name, RAMSZ, STAT, RAMRDAT, RAMRPTR,
//       RAMWPTR, TRGCNT, CTRL, OUTLVL, IDPERIOD, SEQCNTL, OPSTAT, OPCTRL,
//       CLAIMSET, CLAIMCLR, LOCKACC, and reads of page 0 as the buffer, word
//       p at address 4p and again past the end, so that a block from the
//       write pointer reads on into the oldest words).
//   "gtc": the global timestamp counter's CNTCR. cntcr (0).
//   "ownership": the ownership register of the maker's own cells: bits 2:1
//       the owner (0 free, 1 this debugger, 2 and 3 others), bit 0 the last
//       claim request. A write with bit 0 set makes a free cell this
//       debugger's; one without it frees the cell. Free at first. Values:
//       owner (0 to 3).
//   "partition": a SoC register partition's two lock registers, 0x0 and
//       0x4, whose bit 0 reads 1 while it is unlocked: the first unlock
//       value written to the first and then the second to the second unlock
//       it, any other write locks it. Locked at first. unlock0, unlock1.
//       Values: unlocked (flag), stayLocked (set, flag: every write is
//       ignored).
//   "tallyset": the TallySet v2 counter block: for counters 0 to 7 CTCRn
//       0xA00 + 4n, CTOWNn 0xA80 + 4n and CTCNTRn 0xB80 + 4n, plain words,
//       all 0 at first. Values: claimedFirstByAnother (set: the next claim
//       written to that counter's CTOWN finds it taken by another owner
//       that gave it up, 0x50000000).
//   "bwt2": the bus-traffic monitor v2 probe: PROBE_ID 0x00 with the module
//       id in bits 27:16, PROBE_OWN 0x04 (as "ownership"), PROBE_CNTL 0x08,
//       PROBE_SAMP_PERIOD 0x0C, PROBE_STATUS 0x10, whose bit 0 follows
//       PROBE_CNTL bit 0, and the filter registers 0x20 to 0x4C. Free and
//       stopped at first. moduleId (0). Values: owner, running (flag),
//       statusStuck (flag: PROBE_STATUS keeps its value).
//   "ringacc": the ring accelerator's trace control: REVISION 0x00 with the
//       module id in bits 31:16, GCFG 0x10, OVERFLOW 0x20, ERROR_EVT 0x40.
//       moduleId (0). Values: enableStuck (set, flag: GCFG bit 31 keeps its
//       value, the other bits take).
//   "trace-aggregator": AGGREGATOR_ID 0x000 with the module id in bits
//       27:16, AGGREGATOR_CNTL 0x004, AGGREGATOR_OWN 0x008 (as
//       "ownership"), STP_TRACE_CONTROL 0x100, STP_TRACE_ID 0x104,
//       STP_SYNC_CONTROL 0x110, STP_FLUSH_CONTROL 0x114. Free and disabled
//       at first. moduleId (0). Values: owner.
//   "stm500": the STM-500 macrocell: its registers 0xE00 to 0xEAC
//       (STMTCSR 0xE80, STMSYNCR 0xE90, STMFEAT1R 0xEA0) and the management
//       registers from 0xF00 to STMPIDR1 0xFE4, part number 0x963.
//       STMTCSR's BUSY bit (23) reads set for a number of reads after each
//       write. While STMTCSR.EN is set, a message leaves as STP version 2
//       into the byte capture of the router of traceSink: one 8-bit data
//       packet a byte, the last with a timestamp of the model's clock,
//       master and channel packets before it when they change, the first
//       message after an enable, and the first once STMSYNCR's COUNT (bits
//       11:3; 0, as at first, for none) bytes have left since the last
//       synchronisation, after a synchronisation and the version packet
//       (timestamps of format 3) and with its master and channel, each
//       message padded with null nibbles to whole words. syncFeature (0):
//       STMFEAT1R bits 9:8 at first (3: STMSYNCR is there). Values:
//       syncFeature (STMFEAT1R bits 9:8, 0 to 3), busyReads (0xFFFFFFFF:
//       every read), tcsrReads (read: STMTCSR reads so far), traceSink (the
//       id of the "tbr" model, 0 for none), messageMaster (0 to 0xFF),
//       messageChannel (0 to 0xFFFF). Data: message (set: the payload of a
//       message of messageMaster on messageChannel; refused when trace is
//       disabled, goes nowhere or to a router that is gone, or for an empty
//       payload). stimulusOffset (0: none): the offset from the base of
//       the stimulus ports, 16 MiB of them, as the masters write them:
//       master m's port (channel) c at + m * 0x10000 + c * 0x100; a word
//       written at the port's + 0x18 adds its low byte to the master's
//       message on the channel, one written at + 0x00 adds the byte and ends
//       the message, which leaves as above. The system-trace modules'
//       messages (below) leave the same way with one 32-bit data packet a
//       word.
//   "mipi-stm": the MIPI STM module: REVISION 0x000 (bits 10:8 choose the
//       ATB output from 4 on, else the PTI), SYSSTAT 0x014, SWMCTRL0 0x024 to
//       ATB_ID 0x04C, PID0 0xFE0 and PID1 0xFE4. SYSSTAT's FIFO-empty bit (8)
//       reads set unless held clear; SWMCTRL0 reads bit 28 set while the
//       application owns the module, whatever is written; 0x048 reads the
//       ATB head pointers (ATB_POINTER) and keeps what is written as the
//       synchronisation period (ATB_SYNC); REVISION, SYSSTAT and the PIDs
//       take no write, the rest are plain words. revision (0x400), pid0
//       (0), pid1 (0). Values: applicationOwns (flag), fifoBusyReads (the
//       next SYSSTAT reads show the FIFO not empty, 0xFFFFFFFF: every read),
//       sysstatReads (read: SYSSTAT reads so far), atbPointer, atbSync
//       (read: the last period written).
//   "pll-controller": the PLL controller that clocks the trace port: the
//       dividers PLLDIV1 to PLLDIV3 (0x118 to 0x120) and PLLDIV4 to PLLDIV16
//       (0x160 to 0x190), PLLCMD 0x138, PLLSTAT 0x13C and ALNCNTL 0x140. A
//       PLLCMD write with GOSET (bit 0) starts a GO operation: GOSET reads
//       clear again at once, GOSTAT (PLLSTAT bit 0) reads set for goReads
//       PLLSTAT reads; PLLSTAT takes no write, the rest are plain words.
//       Values: goReads (0; 0xFFFFFFFF: GOSTAT never clears), busyReads
//       (set: the next PLLSTAT reads show a GO in progress, 0xFFFFFFFF:
//       every read), statReads (read: PLLSTAT reads so far), goCount (read:
//       GO operations started).
//   "drm": the debug resource manager of the second-generation SoC: PID
//       0x000 (bits 27:16 the module id), DPM_CLAIM 0x050 (bit 28 reads set
//       while another owner holds the pin manager), DPM_DSP_DECODE 0x060
//       and the pins' control registers 0x080 to 0x104 (pin n at 0x080 +
//       4n). PID takes no write, the rest are plain words. moduleId (0).
//       Values: heldElsewhere (0 or 1).
//   "xetb": the embedded trace buffer of a DSP core: RDP 0x004 (the depth),
//       STS 0x00C (bit 0 RAM full, bit 1 triggered, bit 2 acquisition
//       complete), RRD 0x010, RRP 0x014, RWP 0x018, TRG 0x01C, CTL 0x020,
//       QXETB_CNTL 0x024 (a plain word), FFSR 0x300, FFCR 0x304, TCTL
//       0xE20, DEVTYPE 0xFCC (0x21), PID0 0xFE0 and PID1 0xFE4. RRD reads the RAM word at RRP and moves RRP
//       on, wrapping at the end; RDP, DEVTYPE and the PIDs take no write;
//       CTL bit 0 takes a written value after enableReads CTL reads; the
//       rest are plain words. A CoreSight cell besides (the management
//       registers from 0xF00, claim tags and lock as "coresight-cell").
//       depth (4096, up to 2M words), pid0 (0), pid1 (0), lock (0, the
//       lock not implemented). Values: as "coresight-cell" and depth
//       (read), enableReads (0; 0xFFFFFFFF: never), ctlReads (read: CTL
//       reads so far), flushReads (0: FFCR and FFSR are plain words; else
//       a write of FFCR bit 6 sets FFSR bit 0 until that many FFSR reads,
//       the last of which reads it clear and clears FFCR bit 6;
//       0xFFFFFFFF: never), ffsrReads (read: FFSR reads so far). Data: fill
//       (set: words written at RWP the way the buffer captures them,
//       wrapping and setting STS bit 0 at the end), ram (read: the RAM's
//       words), attachByName (set: the name of a simulated processor on
//       which the buffer answers too: every register by its name, RDP,
//       STS, RRD, RRP, RWP, TRG, CTL, FFSR, FFCR, TCTL, LAR, LSR, and reads
//       of page 0 as the buffer from the read pointer on, word k at address
//       4k the RAM word k after RRP, wrapping).
//   "dtf": the data trace formatter of a DSP core: DTFCR 0x000. A write
//       with bit 0 set requests ownership: bit 0 reads clear for grantReads
//       DTFCR reads, then set (at once for 0; 0xFFFFFFFF: never); any other
//       write is stored as it is. grantReads (0). Values: grantReads,
//       dtfcrReads (read: DTFCR reads so far).
//   "vell5-dtf": the VELL5 formatter: the 16-bit IP_SYS_CNTL in bits 15..0
//       of the word at 0x000, whose bits 31..16 are the next halfword
//       register; both plain, so only a write of the whole word reaches the
//       next one. ipSysCntl (0), next (0). Values: ipSysCntl (16 bits), next
//       (read).
//   "radtf": the ADTF formatter: a CoreSight cell (claim tags and lock as
//       "coresight-cell", locked until the key) with DTFCR 0x000 and ATBID
//       0x004, plain words, and ID 0x008, which reads id and takes no write.
//       id (0x21), lock (2). Values as "coresight-cell".
//
// Single words of the Arm debug units, each placed at its word; a status
// word they act on is named by its address on the same page:
//
//   "read-only-bits": the bits readOnly keep preset whatever is written;
//       the word is set to preset at placement. readOnly (0), preset (0).
//   "write-mask": only the bits writable take a written value, the others
//       keep theirs. writable (0xFFFFFFFF).
//   "coresight-lock": a lock access word whose lock status word, at
//       lockStatus (base + 4), reads 3 (present, locked) until the key
//       0xC5ACCE55 is written, then 1; any other value locks it again.
//       Locked at placement.
//   "status-follows-control": a control word whose every write copies bit
//       controlBit (a mask), or with setWhileClear=1 its inverse, into bit
//       statusBit (a mask) of the status word at status, the other bits left
//       alone; the status bit starts as the control word says. controlBit,
//       status, statusBit (all three needed), setWhileClear (0). Values:
//       frozen (set, flag: the status bit keeps its value).
//   "os-lock": a lock access word whose writes of lockingValue set the
//       locked bit (bit 1) of the lock status word at lockStatus, any other
//       value clears it, its other bits keeping preset. lockStatus (base +
//       4), preset (0), lockingValue (0xC5ACCE55).
//
// The event-triggering unit of the DSP cores, placed at the first of its
// three words, the others named by their offsets:
//
//   "evx-unit": a write of IAR_ADD selects an internal register, IAR_DAT
//       reads and writes the selected one (0 when never written); a write of
//       IAR_ADD with any of bits 31..16 set is a control write, kept in
//       order and selecting nothing, 0x80000000 among them a reset of the
//       selection to 0. IAR_ADD reads the counters' status flags. The
//       ownership register reads back the last request written to it (with
//       stateInBits21=1 the request in bits 2..1 and bit 0 echoed), unless a
//       value is scripted, with the unit's module id in the bits above
//       (moduleId, 0: the DSP core's DP_PID also identifies its trace unit).
//       iarAdd (0x20), iarDat (0x24), ownership (0x2C): offsets from the
//       base; stateInBits21 (0). Values: counterStatus,
//       ownership (read: as it reads now), scriptedOwnership (set: what it
//       answers from now on), ownershipScripted (flag; 0 returns it to the
//       last request), resets (read: the control writes that reset). Data:
//       registers ((index, value) word pairs: every index written, in order
//       of the indices; set: pairs to set, whole pairs only),
//       indirectWrites (read: every IAR_DAT write in order as (index,
//       value) pairs), controlWrites (read: the control writes in order).
//
// The debug logic of the vision accelerator, whose registers answer by name
// on the processor it is placed on (added to its register set, a closed one
// included), each over a word of its block:
//
//   "vision-debug": DBG_CAP 0x000 reads the units (breakpoints in bits
//       11..8, watchpoints in 15..12) whatever is written; DBG_OWN 0x004 as
//       the "ownership" word (bits 2..1 the owner: 0 free, 1 this debugger,
//       2 and 3 others; a write with bit 0 set makes a free logic this
//       debugger's, one without frees it); DBG_CNTL 0x008,
//       EMU_INPUT_TRIG_EN_REG 0x00C and the units' registers plain words:
//       breakpoint n's DBG_HWBP_<n>_CNTL, _ADDR, _AMASK at 0x100 + 0x10 n,
//       + 4, + 8, watchpoint n's DBG_HWWP_<n>_CNTL, _ADDR, _AMASK, _DATA at
//       0x200 + 0x10 n to + 0xC. The registers of units it does not have
//       are no names of it (nor words, when strict). breakpoints (2),
//       watchpoints (2): 0 to 15 each. Values: owner (0 to 3),
//       breakpointHit, watchpointHit (set: unit n hit and stopped the core,
//       bit 2 of its _CNTL and bit 9 of DBG_CNTL set), channelFired (set:
//       trigger channel 0 or 1 fired, DBG_CNTL bit 12 or 13 set).
//
// The cores' trace units, which trace the run of their core:
//
//   "etmv4": an ETMv4 trace unit of an Armv8-A core, 4 KiB: the
//       identification registers TRCIDR0 0x1E0 (0x28000EA1), TRCIDR1,
//       TRCIDR2, TRCIDR4 0x1F0 (four address comparator pairs) read-only;
//       the software lock (TRCLAR 0xFB0, TRCLSR 0xFB4) open with the key;
//       the OS lock (TRCOSLAR 0x300, TRCOSLSR 0x304) locked by 1, open
//       otherwise, locked at first; TRCSTATR 0x00C bit 1 (idle) while
//       TRCPRGCTLR 0x004 bit 0 is clear; TRCSYNCPR 0x034 (10 at first); the
//       rest plain words, the registers running to 0x7FC and from 0xF00.
//       When TRCPRGCTLR's enable is set, the core runs: the A32 program at
//       its register PC in its memory (page 0), with R0 to R12, executing
//       the data processing instructions with an immediate and the branches
//       and stepping over every other word, until a branch to itself or its
//       instruction budget (EmuTgtLinkTest_SetInstructionBudget); and the
//       unit sends the run's ETMv4 trace as it goes (alignment, trace info,
//       trace on, the start address with its context, an atom a branch; and
//       after every 2^TRCSYNCPR[4:0] bytes since the last alignment, none
//       for 0, an alignment, trace info and the address the core goes on
//       at with its context) to its sink, which takes it while it captures
//       (a "tbr" with CTRL bit 0 set), in chunks of whole words, the last
//       one filled with zeros. Values: traceSink (the sink's id). Data:
//       core (the core's global name).
//   "etmv3": an ETMv3.3 trace unit of an Armv7-R core, 4 KiB: ETMCCR 0x004
//       and ETMIDR 0x1E4 (0x4114F253) read-only; the software lock (0xFB0,
//       0xFB4) as above; ETMSR 0x010 bit 1 follows ETMCR 0x000 bit 10
//       (programming), and only its bit 2 takes a write; ETMSYNCFR 0x1E0
//       (0x400 at first); the registers run to 0x1EC and from 0xF00. ETMCR
//       starts with the programming bit set. The core runs as above when a
//       write clears ETMCR's programming bit, and the unit sends the run's
//       ETMv3 trace (alignment, instruction synchronisation at the start,
//       format-1 headers of E atoms with an N atom where one falls; after
//       every ETMSYNCFR[11:0] bytes since the last alignment, none for 0,
//       an alignment and a periodic instruction synchronisation at the
//       address the core goes on at). config: what ETMCCR reads
//       (0x05000004: four address comparator pairs, a context-ID
//       comparator, the start/stop block). Values: traceSink, statusStuck
//       (flag: ETMSR bit 1 keeps its value whatever ETMCR's bit 10
//       becomes). Data: core, attachByName (set: the name of a simulated
//       processor on which the unit's registers answer by the host's ETM
//       names too, each at its offset: every name of
//       outside/host/include/HostTraceMacrocellRegisters.h's ETM table but
//       ETM_DATA_CMP9, which names no register of its own).
//   "ptm": a PTM 1.1 trace unit of a Cortex-A core, 4 KiB: the registers of
//       "etmv3", with ETMCCR of four address comparator pairs and a
//       context-ID comparator and ETMIDR 0x411CF312; its trace is PTM's:
//       an atom packet a branch, the synchronisations as "etmv3"'s.
//       Values: traceSink, statusStuck. Data: core.
//   "q9-transmitter": the vector-DSP core's trace transmitter, 0x30 bytes:
//       PID 0x00 reads the module id 0x62010000; OWN 0x04 reads 2 (the
//       debugger's) after a 1 is written, 0 after anything else; CNTL 0x08,
//       PERCNT 0x0C, EXPT_ATID 0x2C plain words; EXPT_CNTL 0x24, whose flush
//       (bit 2) completes at once. When the export (bit 0) is enabled, the
//       core goes round the loop at its PC as many times as its instruction
//       budget says, every branch taken, and the transmitter sends the
//       run's trace to its sink as it goes: a sync point (an alignment and
//       a PC sync at the PC, sync ids 1 to 255 and round again), the taken
//       branches eight a packet, another sync point after every PERCNT
//       bytes since the last one began (none for 0), and a last sync point.
//       Values: traceSink. Data: core.
//
// The SoC's system-trace modules, placed by EmuTgtLinkTest_AddSystraceModule
// (or as kinds of EmuTgtLinkTest_PlaceModel with the parameter masterId, 0
// to 0xFF): plain words over the module's register block, one of which, its
// start word, starts and stops it. A write of the start word that sets a
// running bit while the module is stopped starts it: it puts one message as
// master masterId on channel 0 into the stream of the board's STM, the
// "stm500" model placed first on any processor of the board (the global
// name up to the first '/'), each word a 32-bit data packet, the last marked
// and timestamped. A rewrite while it runs sends nothing; a write that
// clears the running bits stops it, and it can start again. Without such an
// STM, or with its trace off, the message goes nowhere and the write still
// takes. Values: masterId (read), running (read, flag).
//
//   "bus-watch": the bus-traffic monitor, 0x00 to 0x4C (qualifier 0x04 to
//       ownership 0x4C). Start word: the destination address register 0x44,
//       running while not 0 (0x20000800 starts it, 0 stops it). Message: one
//       counter word, counter type 4 (the first counter) in bits 31:29, the
//       low five bits of the master id (the module's source id) in bits
//       28:24 and count in bits 23:0. Values: count (1000, up to 0xFFFFFF).
//   "clock-profiler", "power-profiler": the clock- and power-management
//       profilers, 0x00 to 0x30 (status 0x14, configuration 0x24, event
//       filter 0x28, control 0x2C, sample window 0x30). Start word: the
//       configuration register 0x24, running while bit 31 is set
//       (0x60000000 while it is programmed, then the start word, 0 stops it).
//       Message: the start word as written.
//   "statistics-collector": the performance probe's statistics collector of
//       the layout whose counters lie at fixed offsets from its base, 0x000
//       to 0xB68: eight counter slots, counter c's enable register at 0xAC +
//       0x158 c. Start word: the start register 0x08, running while bit 0 is
//       set (1 starts it, 0 stops it). Message: the unit index, then for each
//       counter c whose enable register has bit 0 set at the start, in order
//       of c, the value counterValue * (c + 1). Values: unit (0),
//       counterValue (100).
//   "ocp-watchpoint": the OCP watch-point, 0x00 to 0x4C (configuration 0x24
//       to sampling window 0x4C) and the lock access word 0xFB0. Start word:
//       the configuration register 0x24, running while bit 31 is set (bits
//       31:29 are 011 while it is programmed, 100 while it runs). Message:
//       the start word as written.
//   "ocp-watchpoint-vell5": the same in the VELL5 layout, 0x00 to 0x68
//       (configuration 0x24, master-id match and mask pairs 0x30 to 0x4C,
//       channel filter 0x50 to sampling window 0x68) and 0xFB0; its release
//       writes 0x20000000, which stops it.
//
// Places a model of the kind at the base of the page; its id (from 1), or
// -1 for a processor that is not simulated, an unknown kind or malformed
// parameters.
QX_EXPORT_C int EmuTgtLinkTest_PlaceModel(const char* globalName, const char* kind, uint16_t page, uint64_t base,
                                          const char* parameters);
using EmuTgtLinkTest_PlaceModel_t = int (*)(const char*, const char*, uint16_t, uint64_t, const char*);
// Places a model of the system-trace module kind (above) with the master id
// at the base of the page; its id (from 1), or -1 for a processor that is
// not simulated, a kind that is no such module or a master id above 0xFF.
QX_EXPORT_C int EmuTgtLinkTest_AddSystraceModule(const char* globalName, const char* kind, uint16_t page,
                                                 uint64_t base, uint32_t masterId);
using EmuTgtLinkTest_AddSystraceModule_t = int (*)(const char*, const char*, uint16_t, uint64_t, uint32_t);
QX_EXPORT_C bool EmuTgtLinkTest_RemoveModel(int model);
using EmuTgtLinkTest_RemoveModel_t = bool (*)(int);
// The id of the model placed at the base of the page, or -1.
QX_EXPORT_C int EmuTgtLinkTest_FindModel(const char* globalName, uint16_t page, uint64_t base);
using EmuTgtLinkTest_FindModel_t = int (*)(const char*, uint16_t, uint64_t);
// A value of the model by name; false for a model or a name it does not
// have.
QX_EXPORT_C bool EmuTgtLinkTest_SetModelValue(int model, const char* name, uint64_t value);
using EmuTgtLinkTest_SetModelValue_t = bool (*)(int, const char*, uint64_t);
QX_EXPORT_C bool EmuTgtLinkTest_GetModelValue(int model, const char* name, uint64_t* value);
using EmuTgtLinkTest_GetModelValue_t = bool (*)(int, const char*, uint64_t*);
// Data handed to the model by name (words as bytes, little-endian); false
// for a model or a name it does not have, or data it refuses.
QX_EXPORT_C bool EmuTgtLinkTest_WriteModelData(int model, const char* name, const uint8_t* data, uint32_t size);
using EmuTgtLinkTest_WriteModelData_t = bool (*)(int, const char*, const uint8_t*, uint32_t);
// Data of the model by name: its size, of which the first capacity bytes
// are copied; -1 for a model or a name it does not have.
QX_EXPORT_C int64_t EmuTgtLinkTest_ReadModelData(int model, const char* name, uint8_t* data, uint32_t capacity);
using EmuTgtLinkTest_ReadModelData_t = int64_t (*)(int, const char*, uint8_t*, uint32_t);
// A fault on a word of the model's block, of a kind kEmuTgtLinkModel...
// (offset from the base). Faults of the processor strike before a model's.
QX_EXPORT_C bool EmuTgtLinkTest_FailModelWord(int model, uint32_t offset, int kind, uint32_t value);
using EmuTgtLinkTest_FailModelWord_t = bool (*)(int, uint32_t, int, uint32_t);
// The test's hooks after the model's behaviour; either may be null, and a
// second call replaces the first.
QX_EXPORT_C bool EmuTgtLinkTest_WatchModel(int model, EmuTgtLinkTest_ModelWatch_t read,
                                           EmuTgtLinkTest_ModelWatch_t write, void* context);
using EmuTgtLinkTest_WatchModel_t = bool (*)(int, EmuTgtLinkTest_ModelWatch_t, EmuTgtLinkTest_ModelWatch_t, void*);

// Boards simulated as one of the SoCs the simulation knows ("vell1",
// "vell1pg2", "vell2", "vell3"). A board of a SoC has the TAP "tap" (processor
// id 0x3C000000, whose only register TAPSEL_TAPID reads the SoC's
// identification code) and the SoC's processors, each simulated as
// "<board>/<name>" and describing itself with its processor id, and the
// models of the SoC's debug cells at their places on the processors that
// carry them (the debug access port "CsDap_0" for the memory-mapped cells).
// The Arm cores whose debug resources the core debug-resource APIs serve
// give their processor number in the host's numbering
// (outside/host/include/HostProcessorNumbers.h) as the description's number
// and GetProcessorNumber: "Armv7r5f_<n>" 11213000 + n (core kind 13),
// "Armv7m3_0" 11214000 (kind 14); every other processor gives 0. The
// debug access port's processor id gives 603 in that numbering, one of its
// debug-port numbers. Every processor of the board but "CsDap_0" has
// "<board>/CsDap_0" as its debug port (GetDebugPortAdapter).
// vell2 has the vision accelerator "Vision_0" (processor id 0x01C00400,
// family 7; no Arm face, number 0), whose closed register set holds only the
// registers of its debug logic, a "vision-debug" model with two breakpoint
// and two watchpoint units. No target configuration names it: a host
// reaches it as "<board>/Vision_0" once the board is simulated.
// The target configuration parser simulates the boards whose SoC a
// configuration names.
//
// Whether the SoC has the processor (1, and its processor id when the
// pointer is not null), does not have it (0), or is unknown (-1).
QX_EXPORT_C int EmuTgtLinkTest_FindSocProcessor(const char* soc, const char* processor, uint32_t* processorId);
using EmuTgtLinkTest_FindSocProcessor_t = int (*)(const char*, const char*, uint32_t*);
// Simulates the board as the SoC. Again for a board already simulated as
// that SoC: nothing changes, its processors and models keep their state; a
// board simulated as another SoC is made afresh. False, with the reason on
// standard error, for an unknown SoC or a model that cannot be placed.
QX_EXPORT_C bool EmuTgtLinkTest_SimulateSoc(const char* board, const char* soc);
using EmuTgtLinkTest_SimulateSoc_t = bool (*)(const char*, const char*);

namespace EmuTgtLinkTesting {

inline int PlaceModel(const char* globalName, const char* kind, uint16_t page, uint64_t base,
                      const char* parameters = "")
{
    static const auto bound = BindExport<EmuTgtLinkTest_PlaceModel_t>("EmuTgtLinkTest_PlaceModel");
    return bound != nullptr ? bound(globalName, kind, page, base, parameters) : -1;
}

inline int AddSystraceModule(const char* globalName, const char* kind, uint16_t page, uint64_t base,
                             uint32_t masterId)
{
    static const auto bound = BindExport<EmuTgtLinkTest_AddSystraceModule_t>("EmuTgtLinkTest_AddSystraceModule");
    return bound != nullptr ? bound(globalName, kind, page, base, masterId) : -1;
}

inline bool RemoveModel(int model)
{
    static const auto bound = BindExport<EmuTgtLinkTest_RemoveModel_t>("EmuTgtLinkTest_RemoveModel");
    return bound != nullptr && bound(model);
}

inline int FindModel(const char* globalName, uint16_t page, uint64_t base)
{
    static const auto bound = BindExport<EmuTgtLinkTest_FindModel_t>("EmuTgtLinkTest_FindModel");
    return bound != nullptr ? bound(globalName, page, base) : -1;
}

inline bool SetModelValue(int model, const char* name, uint64_t value)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SetModelValue_t>("EmuTgtLinkTest_SetModelValue");
    return bound != nullptr && bound(model, name, value);
}

inline bool GetModelValue(int model, const char* name, uint64_t* value)
{
    static const auto bound = BindExport<EmuTgtLinkTest_GetModelValue_t>("EmuTgtLinkTest_GetModelValue");
    return bound != nullptr && bound(model, name, value);
}

// The value, or 0 when the model does not have it.
inline uint64_t ModelValue(int model, const char* name)
{
    uint64_t value = 0;
    return GetModelValue(model, name, &value) ? value : 0;
}

inline bool WriteModelData(int model, const char* name, const std::vector<uint8_t>& data)
{
    static const auto bound = BindExport<EmuTgtLinkTest_WriteModelData_t>("EmuTgtLinkTest_WriteModelData");
    return bound != nullptr && bound(model, name, data.data(), static_cast<uint32_t>(data.size()));
}

// The data, empty when the model does not have it.
inline std::vector<uint8_t> ReadModelData(int model, const char* name)
{
    static const auto bound = BindExport<EmuTgtLinkTest_ReadModelData_t>("EmuTgtLinkTest_ReadModelData");
    if (bound == nullptr) {
        return {};
    }
    const int64_t size = bound(model, name, nullptr, 0);
    std::vector<uint8_t> data(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!data.empty()) {
        bound(model, name, data.data(), static_cast<uint32_t>(data.size()));
    }
    return data;
}

inline bool FailModelWord(int model, uint32_t offset, int kind, uint32_t value)
{
    static const auto bound = BindExport<EmuTgtLinkTest_FailModelWord_t>("EmuTgtLinkTest_FailModelWord");
    return bound != nullptr && bound(model, offset, kind, value);
}

inline bool WatchModel(int model, EmuTgtLinkTest_ModelWatch_t read, EmuTgtLinkTest_ModelWatch_t write,
                       void* context)
{
    static const auto bound = BindExport<EmuTgtLinkTest_WatchModel_t>("EmuTgtLinkTest_WatchModel");
    return bound != nullptr && bound(model, read, write, context);
}

inline int FindSocProcessor(const char* soc, const char* processor, uint32_t* processorId = nullptr)
{
    static const auto bound = BindExport<EmuTgtLinkTest_FindSocProcessor_t>("EmuTgtLinkTest_FindSocProcessor");
    return bound != nullptr ? bound(soc, processor, processorId) : -1;
}

inline bool SimulateSoc(const char* board, const char* soc)
{
    static const auto bound = BindExport<EmuTgtLinkTest_SimulateSoc_t>("EmuTgtLinkTest_SimulateSoc");
    return bound != nullptr && bound(board, soc);
}

// The words as bytes, little-endian, and back (a last part word filled with
// zeros): the form of a model's data of words.
inline std::vector<uint8_t> BytesOfWords(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (const uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return bytes;
}

inline std::vector<uint32_t> WordsOfBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        words[index / 4] |= uint32_t{bytes[index]} << (8 * (index % 4));
    }
    return words;
}

inline bool WriteModelWords(int model, const char* name, const std::vector<uint32_t>& words)
{
    return WriteModelData(model, name, BytesOfWords(words));
}

inline std::vector<uint32_t> ReadModelWords(int model, const char* name)
{
    return WordsOfBytes(ReadModelData(model, name));
}

// The parameters of a placement, "name=value;...", from name and value
// pairs.
inline std::string ModelParameterText(std::initializer_list<std::pair<const char*, uint64_t>> parameters)
{
    std::string text;
    for (const auto& [name, value] : parameters) {
        text += std::string(name) + "=" + std::to_string(value) + ";";
    }
    return text;
}

// A model placed for as long as the object lives (an id of -1 when the
// placement failed).
class PlacedModel {
public:
    PlacedModel(const char* globalName, const char* kind, uint16_t page, uint64_t base,
                const std::string& parameters = "")
        : id_(PlaceModel(globalName, kind, page, base, parameters.c_str()))
    {
    }
    ~PlacedModel()
    {
        if (Placed()) {
            RemoveModel(id_);
        }
    }
    PlacedModel(const PlacedModel&) = delete;
    PlacedModel& operator=(const PlacedModel&) = delete;

    bool Placed() const { return id_ > 0; }
    int Id() const { return id_; }
    bool SetValue(const char* name, uint64_t value) const { return SetModelValue(id_, name, value); }
    uint64_t Value(const char* name) const { return ModelValue(id_, name); }

private:
    const int id_;
};

}  // namespace EmuTgtLinkTesting
