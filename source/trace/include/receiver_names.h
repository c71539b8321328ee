// Receiver names with a meaning of their own wherever receivers are listed:
// the receiver database, the trace operations and the capture operation
// server all treat them alike, so they are spelled once, here.
#pragma once

namespace EvxTrace {
namespace Trace {

// The on-chip trace buffer router as a receiver.
constexpr const char* kEtbReceiverName = "ETB";

// The external high-end trace receiver, reached through the trace port.
constexpr const char* kVantaTraceReceiverName = "Vanta Trace";

// The placeholder entry of a receiver list: it stands for "no receiver" and
// is never offered as a choice.
constexpr const char* kNoReceiverName = "None";

// The trace pod of the high-end probe. It is not a receiver a trace source
// can be routed to on its own, so receiver choices leave it out.
constexpr const char* kTracePodReceiverName = "PYLH Trace Pod";

// The trace receiver of the high-end probe's second version.
constexpr const char* kGen2ReceiverName = "PYLH V2 Trace";

// A receiver that the second-generation SoCs' system trace macrocell
// declares a route to, beside the on-chip buffer and the external receiver.
constexpr const char* kMarlV2TraceReceiverName = "Marl V2 Trace";

// The microcontrollers' serial-wire output, collected from the probe's
// COM port: the one receiver of their cores' ITM and DWT trace.
constexpr const char* kSwoTraceReceiverName = "SWO Trace";

}  // namespace Trace
}  // namespace EvxTrace
