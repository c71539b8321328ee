// The register addresses of the statistics-collector units of the SoC
// families with built-in tables, by unit and counter, and their per-unit
// statistic values.
#include "performance_probe_database.h"

namespace PerformanceProbeTables {

namespace {

// These counts bound Row's checks as well as the array below, and kVell5Units also bounds
// UnitParameter. A unit added here therefore needs its rows in kVell5 and a decision on its
// statistic value.
constexpr std::uint32_t kVell5Units = 3;
constexpr std::uint32_t kVell5Counters = 5;
constexpr std::uint32_t kGhyllUnits = 5;
constexpr std::uint32_t kGhyllCounters = 8;
// Scree has no table of its own: Row serves it from the first four units of kGhyll. The count must
// not exceed kGhyllUnits, and an edit to those rows changes both families.
constexpr std::uint32_t kScreeUnits = 4;
// Scree's last unit has the first four counters of Ghyll's.
constexpr std::uint32_t kScreeLastUnitCounters = 4;

// enable, input select, configuration, filter 0, filter 1.
constexpr CounterAddresses kVell5[kVell5Units][kVell5Counters] = {
    {
        {0x4500044C, 0x4500041C, 0x450004B8, {0x45000450, 0x45000484}},
        {0x450004CC, 0x45000420, 0x45000504, {0x450004D0, 0}},
        {0x45000518, 0x45000424, 0x45000584, {0x4500051C, 0x45000550}},
        {0x45000598, 0x45000428, 0x450005D0, {0x4500059C, 0}},
        {0x450005E4, 0x4500042C, 0x450005E8, {0, 0}},
    },
    {
        {0x45000648, 0x4500061C, 0x45000688, {0x4500064C, 0}},
        {0x4500069C, 0x45000620, 0x450006DC, {0x450006A0, 0}},
        {0x450006F0, 0x45000624, 0x45000730, {0x450006F4, 0}},
        {0x45000744, 0x45000628, 0x45000784, {0x45000748, 0}},
        {0, 0, 0, {0, 0}},
    },
    {
        {0x45000848, 0x4500081C, 0x45000888, {0x4500084C, 0}},
        {0x4500089C, 0x45000820, 0x450008DC, {0x450008A0, 0}},
        {0x450008F0, 0x45000824, 0x45000930, {0x450008F4, 0}},
        {0x45000944, 0x45000828, 0x45000984, {0x45000948, 0}},
        {0, 0, 0, {0, 0}},
    },
};

// Unit 0 lists two counters and the last unit four; the language fills the rest of their eight
// places with zeros. Row returns a valid pointer to such a place, not null.
constexpr CounterAddresses kGhyll[kGhyllUnits][kGhyllCounters] = {
    {
        {0x44001040, 0x4400101C, 0x440010AC, {0x44001044, 0x44001078}},
        {0x440010C0, 0x44001020, 0x4400112C, {0x440010C4, 0x440010F8}},
    },
    {
        {0x44001458, 0x4400141C, 0x44001498, {0x4400145C, 0}},
        {0x440014AC, 0x44001420, 0x440014EC, {0x440014B0, 0}},
        {0x44001500, 0x44001424, 0x44001540, {0x44001504, 0}},
        {0x44001554, 0x44001428, 0x44001594, {0x44001558, 0}},
        {0x440015A8, 0x4400142C, 0x440015E8, {0x440015AC, 0}},
        {0x440015FC, 0x44001430, 0x4400163C, {0x44001600, 0}},
        {0x44001650, 0x44001434, 0x44001690, {0x44001654, 0}},
        {0x440016A4, 0x44001438, 0x440016E4, {0x440016A8, 0}},
    },
    {
        {0x44001858, 0x4400181C, 0x44001898, {0x4400185C, 0}},
        {0x440018AC, 0x44001820, 0x440018EC, {0x440018B0, 0}},
        {0x44001900, 0x44001824, 0x44001940, {0x44001904, 0}},
        {0x44001954, 0x44001828, 0x44001994, {0x44001958, 0}},
        {0x440019A8, 0x4400182C, 0x440019E8, {0x440019AC, 0}},
        {0x440019FC, 0x44001830, 0x44001A3C, {0x44001A00, 0}},
        {0x44001A50, 0x44001834, 0x44001A90, {0x44001A54, 0}},
        {0x44001AA4, 0x44001838, 0x44001AE4, {0x44001AA8, 0}},
    },
    {
        {0x44401058, 0x4440101C, 0x44401088, {0x4440104C, 0}},
        {0x444010AC, 0x44401020, 0x444010DC, {0x444010A0, 0}},
        {0x44401100, 0x44401024, 0x44401130, {0x444010F4, 0}},
        {0x44401154, 0x44401028, 0x44401184, {0x44401148, 0}},
        {0x444011A8, 0x4440102C, 0x444011E8, {0x444011BC, 0}},
        {0x444011FC, 0x44401030, 0x4440123C, {0x44401210, 0}},
        {0x44401250, 0x44401034, 0x44401290, {0x44401264, 0}},
        {0x444012A4, 0x44401038, 0x444012E4, {0x444012B8, 0}},
    },
    {
        {0x44800E58, 0x44800E1C, 0x44800E88, {0x44800E4C, 0}},
        {0x44800EAC, 0x44800E20, 0x44800EDC, {0x44800EA0, 0}},
        {0x44800E00, 0x44800E24, 0x44800E30, {0x44800EF4, 0}},
        {0x44800E54, 0x44800E28, 0x44800E84, {0x44800E48, 0}},
    },
};

// Has static storage, so Row can hand out its address just like that of a table row.
constexpr CounterAddresses kNoCounter = {0, 0, 0, {0, 0}};

}  // namespace

// Null means the index lies outside the family's table, while a counter the unit merely lacks
// gives a row of zeros. For kVell5, unit 1 with counter 4 yields zeros and with counter 5 yields
// null, so a caller has to expect both.
const CounterAddresses* Row(Family family, std::uint32_t u, std::uint32_t c)
{
    switch (family) {
    case Family::kVell5:
        return u < kVell5Units && c < kVell5Counters ? &kVell5[u][c] : nullptr;
    case Family::kGhyll:
        return u < kGhyllUnits && c < kGhyllCounters ? &kGhyll[u][c] : nullptr;
    case Family::kScree:
        // Comes before the lookup so that kGhyll is indexed within its bounds: units 0 to 3 of its
        // five, counters 0 to 7.
        if (u >= kScreeUnits || c >= kGhyllCounters) {
            return nullptr;
        }
        // For unit 3, counter 3 is still kGhyll[3][3], but counter 4 gives kNoCounter although
        // kGhyll[3][4] holds addresses of the other family.
        return u == kScreeUnits - 1 && c >= kScreeLastUnitCounters ? &kNoCounter : &kGhyll[u][c];
    }
    return nullptr;
}

// The value depends on the family and, for kVell5, on the unit; k is only range-checked there and
// 0 and 1 give the same result. The other families check neither index, so even unit 9 gets their
// constant.
std::uint32_t UnitParameter(Family family, std::uint32_t u, std::uint32_t k)
{
    if (family != Family::kVell5) {
        return 0xFFFFFFDF;
    }
    if (u >= kVell5Units || k > 1) {
        return 0xFFFF;
    }
    return u == 0 ? 0xFFDF : 0xFDF;
}

}  // namespace PerformanceProbeTables
