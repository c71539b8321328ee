// The trace attributes that the system-trace sources (the trace
// aggregators, the STM-500) and the routes of the trace aggregator answer
// for the system-trace decoders, whatever the sink, and the memory
// attributes that the core routes answer when neither sink nor core does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_tables.h"
#include "soc_route_construction.h"
#include "soc_system_trace_source.h"

namespace EvxTrace {

class TargetBase_t;

namespace Corvane3 {

// The value types of trace attributes.
using SocCommon::kFlagAttributeType;
using SocCommon::kFrequencyAttributeType;
using SocCommon::kNumberAttributeType;
using SocCommon::kTextAttributeType;

// What every STP source of the SoC tells the decoders about its stream: the
// STP version 2 form with global time stamps, no data flip and no heads, the
// frequency and protocol, and its ATB id as "ATBID". False, with value and
// type untouched, for any other name; exact, case-sensitive names.
bool GetStpSourceAttribute(const std::string& name, uint32_t atid, std::string& value, int32_t& valueType);

// After the sink and the aggregator, in this order:
// - a name holding "BWT2_" (or "RA_"): the rest of the name, read as an
//   unsigned number in C notation (decimal, 0x hexadecimal, leading-0 octal,
//   text after the number ignored), names by its low 8 bits the bus-traffic
//   monitor (ring accelerator) among the masters; its decode description,
//   with "MASTERNAME" and "PROBEDOMAIN" filled in, is the value;
// - "STP_Global_Timestamp": "1";
// - "STP_Split_Gray_Timestamp": the ids of the SoC's masters with split
//   Gray time stamps (flag 0), ascending, ";"-separated; no answer when
//   there is none;
// - kStpWorkaroundMastersAttribute: the SoC's workaround masters in its
//   order, ";"-separated; no answer when it has none.
// The SoC's tables are the device's (GetSplitGrayTimestampMap,
// GetQuirkMasters), either null when the SoC has none. False, with value
// and type untouched, for any other name.
bool GetSystemTraceMasterAttribute(const SplitGrayMasterMap_t* splitGrayMasters,
                                   const DecoderMasterList_t* workaroundMasters,
                                   const std::vector<TargetBase_t*>& masters, const std::string& name,
                                   std::string& value, int32_t& valueType);

// The memory attributes of the core routes (soc_route_construction.h).
using SocCommon::GetCoreMemoryAttribute;

}  // namespace Corvane3
}  // namespace EvxTrace
