// What the on-chip trace buffers' targets share of their settings: the
// trace buffer routers' of both SoC generations and the second generation's
// DSP core buffers (XETB). The user chooses the buffer's connection, type
// and trigger position as trace properties or in the route's settings file
// (section "CHANNEL-SETUP"); the target programs them when capture starts.
//
// TraceBufferConfig_t is the trace-configuration face of such a target: the
// option properties, the settings file, both walked from the option table.
// Each target class gives it a row: its name in the log records and the
// class word of the settings' log lines, and the key of its own flag, if the
// settings file holds it.
#pragma once

#include <string>

#include "trace_faces.h"
#include "trace_option_tables.h"

// The options a trace buffer offers as properties of a trace configuration.
// There is no option 1. Rows 5 and 6 are free text: their one value is a
// hint, and they apply to a remote-memory connection only. "Buffer Type"
// offers "Circular" first, unlike the external receiver.
inline constexpr TraceOption_t TraceBufferOptionTable[] = {
    // id, name, description, type, offered values
    {2, "Connection Type",             "Connection Type",             TraceOptionTextChoice, {"Auto", "Remote-Memory"}},
    {3, "Buffer Type",                 "Buffer Type",                 TraceOptionTextChoice, {"Circular", "Stop-on-full"}},
    {4, "Trigger type",                "Trigger type",                TraceOptionTextChoice, {"None", "Before", "About", "After"}},
    {5, "Buffer Address / IP Address", "Buffer Address / IP Address", TraceOptionTextChoice, {"auto or hex address or x.x.x.x"}},
    {6, "Buffer Size / Core Id",       "Buffer Size / Core Id",       TraceOptionTextChoice, {"auto or buffer size or CPU id"}},
    {0, "",                            "",                            0,                     {}},
};

namespace EvxTrace {
namespace SocCommon {

// The buffer settings, as the user chose them or as last programmed.
struct TraceBufferSettings_t {
    // Connection type "Remote-Memory" rather than "Auto". Stored, shown and
    // saved; the buffers are always programmed for their on-chip RAM.
    bool remote_memory = false;
    bool circular = false;
    // The trigger type; at most one is meant to be set.
    bool trigger_before = false;
    bool trigger_after = false;
    bool trigger_about = false;
    std::string memtb_address;
    std::string memtb_size;
    // The unit's own flag: the router's flush-input flag (a cross trigger
    // reaches its flush input), the XETB's TIMODE.
    bool unit_flag = false;
    bool stop_on_flush = false;

    // The addresses count only for a remote-memory connection.
    bool operator==(const TraceBufferSettings_t& other) const;
    bool operator!=(const TraceBufferSettings_t& other) const { return !(*this == other); }
};

struct TraceBufferConfigRow_t {
    // "EvxTrace::<platform>::<class>", the class in the log records.
    const char* className;
    // The class word of the settings' log lines ("TargetTbr_t").
    const char* classWord;
    // The settings-file key of the unit flag, read as a boolean (missing or
    // no boolean: true) and set by the defaults; null for a flag the target
    // sets itself, which the file and the defaults leave alone.
    const char* unitFlagKey;
};

class TraceBufferConfig_t : public TraceConfig_t {
public:
    // The option rows, rows 5 and 6 only for a remote-memory connection,
    // each a text property showing the stored settings; read-only while the
    // settings are locked.
    void AddTraceProperties(TargetOperations::IProperty* root) override;
    // Takes every option property of the tree, at any depth, into the stored
    // settings; nothing while they are locked.
    void RefreshTraceProperties(TargetOperations::IProperty* tree) override;
    // Loads the stored settings from the route's settings file. A file
    // without ETBTYPE, CIRCULARBUFFER or TRIGGER gives the defaults and is
    // written back with them; a missing MEMTB_ADDRESS or MEMTB_SIZE (an
    // "Auto" file has neither) leaves that text as it was. Nothing while the
    // settings are locked.
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // Saves the stored settings into section "CHANNEL-SETUP"; the addresses
    // only for a remote-memory connection, the two flags never.
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;

protected:
    // The stored settings start as the defaults; the applied ones cleared.
    TraceBufferConfig_t(const TraceBufferConfigRow_t& row, const std::string& name);

    // The defaults: "Auto", circular, no trigger, stop on flush, and the
    // unit flag set when the file holds it; the texts stay.
    void SetDefaultTraceSettings();

    // Whether the settings operations leave the stored settings alone: the
    // router's while it captures.
    virtual bool SettingsLocked() const { return false; }

    // What the file and the properties say.
    TraceBufferSettings_t stored_;

private:
    const TraceBufferConfigRow_t& row_;
    const std::string name_;
};

}  // namespace SocCommon
}  // namespace EvxTrace
