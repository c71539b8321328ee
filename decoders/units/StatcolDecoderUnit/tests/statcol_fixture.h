// The StatcolDecoderUnit library as the decoder's host drives it
// (DecodeUnitTesting::UnitHost), with the collectors' catalogue entries;
// statistics use cases written as the manager's use-case text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "decode_unit_testing/message_record.h"
#include "decode_unit_testing/output_items.h"
#include "decode_unit_testing/unit_host.h"

namespace StatcolTests {

using Bytes = std::vector<std::uint8_t>;
using DecodeUnitTesting::MessageRecord;
using DecodeUnitTesting::OutputRow;

constexpr const char* kCpu = "SYS_STM";
// A master of one counter value per group (remap ids 0 and 1), one of two
// counter values, and one whose catalogue entry lists two names but one
// counter count.
constexpr std::uint8_t kMaster = 0x20;
constexpr std::uint8_t kTwoCounterMaster = 0x21;
constexpr std::uint8_t kMismatchedMaster = 0x23;

// Tags of the output (the columns' first numbers): number columns with their
// widths, text columns 0.
enum Tag : std::uint8_t {
    kMasterIdTag = 0,
    kMasterNameTag = 1,
    kModuleTag = 3,
    kDataMessageTag = 4,
    kDataTag = 5,
    kDomainTag = 6,
    kClassTag = 8,
    kTypeTag = 9,
};

inline DecodeUnitTesting::ItemLayout OutputLayout()
{
    return {{kMasterIdTag, 1}, {kMasterNameTag, 0}, {kModuleTag, 0}, {kDataMessageTag, 0},
            {kDataTag, 8},     {kDomainTag, 0},     {kClassTag, 0},  {kTypeTag, 0}};
}

// One row in short: "-" for a row not shown, else the class, the value
// after " = " and the message after " | ".
inline std::string Summary(const OutputRow& row)
{
    if (!row.shown) {
        return "-";
    }
    std::string text = row.Has(kClassTag) ? row.Item(kClassTag).text : "";
    if (row.Has(kDataTag)) {
        text += " = " + std::to_string(row.Item(kDataTag).number);
    }
    if (row.Has(kDataMessageTag)) {
        text += " | " + row.Item(kDataMessageTag).text;
    }
    return text;
}

// A result block of a use case's text; the kind follows the formula's ":".
inline std::string Result(const std::string& name, const std::string& formula, std::uint32_t ofmask = 1000000000)
{
    return "/$\nname=" + name + "\nformula=" + formula + "\nunit=u\nofmask=" + std::to_string(ofmask) + "\n$/\n";
}

// A use case "uc<id>" of probe "DDR" with counters #0 and #1 (or those
// given as "#<n>=<name>" lines) and the result blocks.
inline std::string UseCase(std::uint32_t id, const std::string& results, std::uint32_t sampleWindow = 200,
                           bool suppressZero = false, const std::string& counters = "#0=first\n#1=second\n")
{
    return "{\nid=" + std::to_string(id) + "\nname=uc" + std::to_string(id) + "\nprobe=DDR\nsw=" +
           std::to_string(sampleWindow) + "\nsuppress=" + (suppressZero ? "1" : "0") + "\n" + counters + results +
           "}\n";
}

// The host of the tests, with the collectors' catalogue entries.
struct StatcolHost : DecodeUnitTesting::UnitHost {
    // With a QX_TRACE_LOGGING value the unit opens the trace log.
    explicit StatcolHost(const char* logging = nullptr) : UnitHost("StatcolDecoderUnit", kCpu, logging)
    {
        cpu = &database.AddDevice(kCpu);
        auto& collectors = cpu->AddModule("STATCOL_A");
        collectors.AddPropertyItem("masterid.name", "20", "SC_DDR");
        collectors.AddPropertyItem("masterid.cntnum", "0x20", "1");
        collectors.AddPropertyItem("unitid.remapid", "0", "0");
        collectors.AddPropertyItem("unitid.remapid", "1", "1");
        auto& twoCounters = cpu->AddModule("STATCOL_B");
        twoCounters.AddPropertyItem("masterid.name", "21", "SC_NOC");
        twoCounters.AddPropertyItem("masterid.cntnum", "21", "2");
        auto& mismatched = cpu->AddModule("STATCOL_C");
        mismatched.AddPropertyItem("masterid.name", "23", "SC_X");
        mismatched.AddPropertyItem("masterid.name", "24", "SC_Y");
        mismatched.AddPropertyItem("masterid.cntnum", "23", "1");
    }

    void Connect(Qx::Kel::Trace::CDeviceConfigManager* configManager, std::uint8_t master = kMaster)
    {
        UnitHost::Connect(configManager, {master});
    }

    // Replaces the manager's statistics use cases and resets the unit, which
    // loads them at its next Decode.
    void SetUseCases(const std::vector<std::string>& blocks)
    {
        SaveUseCases(blocks);
        unit->Reset();
    }
    // Replaces them in the manager alone (saved, since the unit reloads them).
    void SaveUseCases(const std::vector<std::string>& blocks)
    {
        UsecaseRecord& list = *manager.GetStatisticsUsecases();
        list.Clear(false);
        std::string text;
        for (const std::string& block : blocks) {
            text += block;
        }
        std::istringstream in(text);
        list.Read(in);
        manager.SaveLiveConfiguration();
    }

    Bytes Decode(const Bytes& record, std::uint32_t room = 4096, std::uint32_t window = 0)
    {
        unit->SetMessageTimestamp(window);
        return UnitHost::Decode(record, room);
    }
    std::vector<OutputRow> Rows(const Bytes& record, std::uint32_t window = 0)
    {
        return DecodeUnitTesting::ReadOutput(Decode(record, 4096, window), OutputLayout());
    }
    std::vector<std::string> Summaries(const Bytes& record, std::uint32_t window = 0)
    {
        std::vector<std::string> summaries;
        for (const OutputRow& row : Rows(record, window)) {
            summaries.push_back(Summary(row));
        }
        return summaries;
    }

    ChipIdLookupTesting::DatabaseEntry* cpu = nullptr;
};

inline Bytes Group(std::initializer_list<std::uint32_t> words, std::uint8_t master = kMaster)
{
    return MessageRecord(master).Words(words).Bytes();
}

}  // namespace StatcolTests
