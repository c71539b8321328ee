// A decode-unit library as the decoder's host drives it: bound by name, one
// unit made and given a system-trace configuration manager (a real one
// behind TestSystraceManager), a device database and its masters. The
// profile comes first and publishes its trace folders, so that the
// manager's settings folder is the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decode_unit_testing/decode_calls.h"
#include "decode_unit_testing/test_profile.h"
#include "decode_unit_testing/test_systrace_manager.h"
#include "decode_unit_testing/unit_library.h"

namespace DecodeUnitTesting {

struct UnitHost {
    // With a QX_TRACE_LOGGING value the unit opens the trace log.
    UnitHost(const char* libraryName, const char* cpuName, const char* logging = nullptr)
        : profile(logging), library(libraryName), unit(library.Create()), manager(cpuName)
    {
        profile.PublishTraceFolders();
    }

    void Connect(Qx::Kel::Trace::CDeviceConfigManager* configManager, const std::vector<std::uint32_t>& masters)
    {
        ASSERT_NE(unit, nullptr);
        unit->SetDeviceConfigManager(configManager);
        unit->SetChipIdLookup(&database);
        unit->SetMasterIds(masters);
    }

    // The bytes the unit writes for one record.
    std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& record, std::uint32_t room)
    {
        return DecodeInto(*unit, record, room);
    }

    TestProfile profile;
    UnitLibrary library;
    UnitLibrary::Unit unit;
    TestSystraceManager manager;
    ChipIdLookupTesting::ChipIdDatabase database;
};

}  // namespace DecodeUnitTesting
