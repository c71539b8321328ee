// SysStreamDecoder as a host opens it over a generated capture, with the unit
// libraries of the build: the decoder bound by name, the chip-identification
// object of the ChipIdLookup library over the device database
// data/systrace_units_device.txt (one unit library per master), a
// system-trace configuration manager whose use-case lists are a real
// manager's, and a scripted data source. Rows are read back page by page
// with every column added and shown by column name, so that an expected row
// does not depend on which unit registered its columns first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "chip_id_lookup.h"
#include "cpu_descriptor.h"
#include "decode_unit_testing/systrace_capture.h"
#include "decode_unit_testing/test_profile.h"
#include "decode_unit_testing/test_systrace_manager.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_testing/scripted_data_source.h"
#include "decoder_testing/stp_record_writer.h"
#include "host_cpu_ids.h"
#include "uDll.h"

namespace SystraceUnitsTests {

constexpr const char* kCpu = "SYS_STM";

// One row: the text of each cell it has, by column name; numbers as "0x"
// and lower-case hexadecimal.
using Row = std::map<std::string, std::string>;

inline std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// The capture's record buffer as STP version 2 nibbles in one data record.
inline std::vector<std::uint8_t> Stp2Records(const DecodeUnitTesting::SystraceCapture& capture)
{
    return DecoderTesting::StpRecordWriter().Data(capture.Stp2().nibbles()).End().buffer();
}

// The capture's record buffer as a pin-sampled STP version 1 capture: one
// nibble a sample.
inline std::vector<std::uint8_t> Stp1Records(const DecodeUnitTesting::SystraceCapture& capture)
{
    return DecoderTesting::StpRecordWriter().Samples(1, capture.Stp1().Elements()).End().buffer();
}

class SystraceUnitsRig {
public:
    // The capture's record buffer; stpVersion is the "STM_STP_Version"
    // the manager answers.
    SystraceUnitsRig(std::vector<std::uint8_t> records, std::uint32_t stpVersion) : manager_(kCpu)
    {
        profile_.PublishTraceFolders();
        profile_.Environment().Set("CHIPIDLOOKUP_DATABASE",
                                   std::string(QX_SYSTRACE_TEST_DATA) + "/systrace_units_device.txt");
        manager_.SetNumber("STM_STP_Version", stpVersion);
        manager_.SetNumber("STM_Buffer_Wrapped", 0);
        manager_.SetNumber("Needs_Preprocess", 1);
        // The bus-traffic monitor's master: its name and 14 numbers, the
        // second the sampling period (1000 cycles).
        manager_.SetText("BWT2_16", "DDR_PORT;0;1000;0;0;0;0;0;0;0;0;0;0;0;0");
        manager_.SetText("RA_32", "RA_MAIN;1;16;0;3;7");
        dataSource_.AddBuffer(0, std::move(records));

        if (!chipIdLibrary_.FindAndLoad("ChipIdLookup")) {
            throw std::runtime_error("ChipIdLookup missing");
        }
        const auto create =
            chipIdLibrary_.GetFunction<Qx::Kel::Trace::CreateChipIdLookupFunction>(Qx::Kel::Trace::kCreateChipIdLookup);
        destroyLookup_ =
            chipIdLibrary_.GetFunction<Qx::Kel::Trace::DestroyChipIdLookupFunction>(
                Qx::Kel::Trace::kDestroyChipIdLookup);
        if (create == nullptr || destroyLookup_ == nullptr || (lookup_ = create()) == nullptr) {
            throw std::runtime_error("no chip-identification object");
        }
    }

    ~SystraceUnitsRig()
    {
        host_.Close();
        destroyLookup_(lookup_, 0);
    }

    SystraceUnitsRig(const SystraceUnitsRig&) = delete;
    SystraceUnitsRig& operator=(const SystraceUnitsRig&) = delete;

    // Makes the decoder (its units are loaded now) and adds every column
    // that can hold a cell, texts as texts.
    void Open()
    {
        DecoderTesting::DecoderSetup setup;
        setup.cpu = cpu_;
        setup.dataSource = &dataSource_;
        setup.lookup = lookup_;
        setup.configManager = &manager_;
        decoder_ = &host_.Open(setup);
        int count = 0;
        decoder_->GetNumberOfColumns(&count);
        columns_.clear();
        names_.clear();
        for (int column = 0; column < count; ++column) {
            int inputCode = 0, bitSize = 0;
            bool text = false;
            std::string name, shortName, description;
            decoder_->GetColumnInfo(column, &inputCode, &bitSize, &text, name, shortName, description);
            if (text || bitSize > 0) {
                columns_.push_back({column, text});
                names_.push_back(name);
            }
        }
        DecoderTesting::AddColumns(*decoder_, columns_);
    }

    // Every row from the start, in pages of pageRows; a bounded number of
    // pages.
    std::vector<Row> ReadFromStart(unsigned pageRows)
    {
        DecoderTesting::DecoderPage page(*decoder_, columns_, pageRows);
        std::vector<Row> rows;
        unsigned returned = page.Read(Qx::Kel::Trace::eTraceSeekStart);
        for (int pages = 0; returned > 0 && pages < 100; ++pages) {
            for (unsigned row = 0; row < returned; ++row) {
                rows.push_back(RowOf(page, row));
            }
            returned = page.Read(Qx::Kel::Trace::eTraceSeekNextPage);
        }
        return rows;
    }

    DecodeUnitTesting::TestProfile profile_;
    DecodeUnitTesting::TestSystraceManager manager_;
    DecoderTesting::ScriptedDataSource dataSource_;

private:
    Row RowOf(const DecoderTesting::DecoderPage& page, unsigned row) const
    {
        Row cells;
        for (std::size_t added = 0; added < columns_.size(); ++added) {
            if (page.Present(row, added)) {
                cells[names_[added]] = columns_[added].asText ? page.Text(row, added) : Hex(page.Value(row, added));
            }
        }
        return cells;
    }

    QX_KEL::uDll chipIdLibrary_;
    Qx::Kel::Trace::DestroyChipIdLookupFunction destroyLookup_ = nullptr;
    Qx::Kel::Trace::CChipIdLookup* lookup_ = nullptr;
    Qx::Kel::Trace::CpuDescriptor cpu_{kCpu, Qx::Kel::Trace::HostCpuId::kCortexA15, 0, 0, 0, 0, 0, 3};
    DecoderTesting::DecoderHost host_{"SysStreamDecoder"};
    Qx::Kel::Trace::CFmtrInInit* decoder_ = nullptr;
    std::vector<DecoderTesting::AddedColumn> columns_;
    std::vector<std::string> names_;
};

}  // namespace SystraceUnitsTests
