// The fixture of a decode unit's tests that need no real configuration
// manager (UnitHost gives one): the unit's library bound by name, one unit
// made in the test's own profile and, at SetUp, given what the decoder's host
// gives it, in the host's order: a configuration manager over a map naming
// the CPU, the chip-identification database, its masters and its columns
// from a first index, as behind the fallback unit's standard columns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decode_unit_testing/decode_calls.h"
#include "decode_unit_testing/test_profile.h"
#include "decode_unit_testing/unit_library.h"
#include "decoder_testing/map_config_manager.h"

namespace DecodeUnitTesting {

// What SetUp hands the unit besides the manager.
struct UnitSetUp {
    bool chipIdLookup = true;
    std::vector<std::uint32_t> masters;  // none: the unit keeps its own
    std::uint32_t firstColumn = 0;
    std::uint32_t columnCount = 0;  // the columns the unit registers; 0: none are asked for
};

// The members are public, so that the tables of cases can reach the unit and
// its settings.
class UnitFixture : public ::testing::Test {
public:
    UnitFixture(const char* library, std::uint32_t cpuId, const char* cpu, UnitSetUp setUp = {})
        : library_(library), unit_(library_.Create()), setUp_(std::move(setUp))
    {
        manager_.SetCpu(cpuId, 1, cpu);
    }

    // Also called again by tests that give the unit a new start.
    void SetUp() override
    {
        ASSERT_NE(unit_, nullptr);
        unit_->SetDeviceConfigManager(&manager_);
        if (setUp_.chipIdLookup) {
            unit_->SetChipIdLookup(&database_);
        }
        if (!setUp_.masters.empty()) {
            unit_->SetMasterIds(setUp_.masters);
        }
        if (setUp_.columnCount > 0) {
            std::uint32_t count = 0;
            registry_.clear();
            unit_->RegisterColumns(registry_, setUp_.firstColumn, &count);
            ASSERT_EQ(count, setUp_.columnCount);
        }
    }

    std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& record, std::uint32_t room = 1024)
    {
        return DecodeInto(*unit_, record, room);
    }

    // First, so that the unit's trace folders are the test's own.
    TestProfile profile_;
    UnitLibrary library_;
    UnitLibrary::Unit unit_;
    DecoderTesting::MapConfigManager manager_;
    ChipIdLookupTesting::ChipIdDatabase database_;
    std::vector<Qx::Kel::Trace::ColumnRef> registry_;

private:
    UnitSetUp setUp_;
};

}  // namespace DecodeUnitTesting
