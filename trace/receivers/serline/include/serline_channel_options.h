// The serial-wire receiver's channel options: one record per option of the
// option table (swo_option_table.h), and the handler that gives the records
// of an options file, or the defaults when no file is named, and writes a
// file.
//
// File layout (what SaveOptions writes; the reader takes the VERSION, the
// RCVRNAME and the option elements wherever they stand and ignores every
// other element, the root's name included):
//     <CHANNEL-SETUP>
//         <VERSION version="1.1.0.0" Copyright="..."></VERSION>
//         <RCVRNAME>SWO Trace</RCVRNAME>
//         <KEY>value</KEY>      one per record, KEY the option's key
//     </CHANNEL-SETUP>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swo_option_table.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace SerlineRcvr {

// One option. Copies are deep.
class ChannelOptions {
public:
    ChannelOptions() = default;
    // The record of the row: its fields, its values and its default value.
    explicit ChannelOptions(const SwoOptionRow& row) { InitFromRow(row); }
    ChannelOptions(const ChannelOptions&) = default;
    ChannelOptions& operator=(const ChannelOptions&) = default;
    virtual ~ChannelOptions() = default;

    // Fills every field from the row. The values are the row's value-list
    // text split at "," (empty pieces kept); COMPORT's empty list becomes
    // the probe's COM ports, or one empty entry when there is none. The value
    // is the second entry for TSPRESCALAR, the first for every other option.
    void InitFromRow(const SwoOptionRow& row);

    uint32_t id = eSWO_NONE;
    uint32_t kindCode = 0;
    std::string key;
    std::string label;
    std::vector<std::string> values;
    uint32_t displayKind = 0;
    uint8_t advanced = 0;
    uint8_t extraFlag1 = 0;
    uint8_t extraFlag2 = 0;
    std::string value;
    std::string group;
    uint32_t probeKind = kSwoProbeKindNeither;
};

using ChannelOptionsList = std::vector<ChannelOptions>;

// Reads and writes options files. Failures are thrown as
// Qx::Kel::Lumen::lumenToolsError.
class ChannelOptionsHandler {
public:
    ChannelOptionsHandler() = default;
    ChannelOptionsHandler(const ChannelOptionsHandler&) = delete;
    ChannelOptionsHandler& operator=(const ChannelOptionsHandler&) = delete;

    virtual ~ChannelOptionsHandler() = default;
    // The records of the file in id order (an option named twice gives two
    // records, one not named none); the eight defaults for an empty name.
    // The probe kind selects the COM ports that COMPORT lists.
    virtual ChannelOptionsList GetOptions(const std::string& fileName, uint32_t probeKind);
    // Replaces the file's content by the records, in their order.
    virtual void SaveOptions(const ChannelOptionsList& options, const std::string& fileName);

    // Fills the defaults from the option table when they are empty.
    void LoadDefaults();

private:
    ChannelOptionsList defaults_;
    uint32_t probeKind_ = kSwoProbeKindNeither;
};

// The id of the option whose key is exactly the text; eSWO_NONE for any
// other.
uint32_t OptionIdFromKey(const std::string& key);
// The index of the option table's row with the id (the end row included);
// -1 when none.
int FindOptionRow(uint32_t id);

}  // namespace SerlineRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
