// Twelve stored trace rows that the filter, page and export tests share:
// numbers of every width shown in hexadecimal (bit 63 set in one), texts in
// both cases with commas, quotes and line breaks, NULLs in most columns, a
// running time, a trace status and a text under a column without datatype.
//
// row  Address  Byte  Word  Value               Function     Status          Note
//  1   0x0800   1A    001A  8000000000000001    main         ok              plain
//  2   0x1000   FF    BEEF  5                   init_board   ok              NULL
//  3   0x1800   NULL  0001  12                  INIT_CLOCK   Trace Overflow  a,b
//  4   0x1FFF   00    NULL  0                   uart_init    ok              say "hi"
//  5   0x2000   10    0100  4096                main         ok              line1 CR LF line2
//  6   0x3000   20    0200  7                   NULL         gap             NULL
//  7   NULL     30    0300  100                 idle         ok              x
//  8   0x0FFF   40    0400  100                 Initialise   ok              NULL
//  9   0x4000   50    0500  3                   init         ok              'quoted'
// 10   0x5000   60    0600  2                   main         BAD PACKET      NULL
// 11   0x1400   70    0700  1                   reinit_all   ok              tail
// 12   0x6000   80    0800  9                   exit         ok              end
//
// Time (timeMs at 4000 Hz) is 12.75 ms in row 1 and 1 ms more in each row
// after it. Index (functionInfoIndex, hexadecimal) is derived, so its width
// byte is 0.
#pragma once

#include <json/json.h>

#include <memory>
#include <string>

#include "qx_testing/temporary_folder.h"
#include "trace_db_test_support.h"
#include "web_db_testing/trace_fixture.h"

namespace TraceDbTests {

// Display names of the description, in order.
inline const char* const kTraceRowColumns[] = {"Row",   "Time",     "Address",      "Byte", "Word",  "Value",
                                               "Count", "Function", "Trace Status", "Note", "Index"};
inline constexpr int kTraceRowCount = 12;

inline Json::Value TraceRowsDescription(const std::string& program)
{
    return Description(
        {Field("Address", 4), Field("Cycles", 4), Field("Byte", 1), Field("Word", 2), Field("Value", 8),
         Field("Function", 6, true), Field("Trace Status", 6, true), Field("Note", 6, true)},
        {Column("Row", -1, kRowNumber), Column("Time", 1, kTimeMs, 2, 2), Column("Address", 0, kNone, 0, 1),
         Column("Byte", 2, kNone, 0, 1), Column("Word", 3, kNone, 0, 1), Column("Value", 4, kNone, 0, 1),
         Column("Count", 4, kNone, 0, 0), Column("Function", 5, kNone, 1), Column("Trace Status", 6, kNone, 1),
         Column("Note", 7, kNone, 2, 2), Column("Index", 0, kFunctionInfoIndex, 0, 1)},
        4000.0, program);
}

// The rows as deliveries take them: field index to value, absent fields
// left out.
inline Json::Value TraceRowRecords()
{
    return Parse(R"([
        {"0": 2048, "1": 51, "2": 26, "3": 26, "4": 9223372036854775809, "5": "main", "6": "ok", "7": "plain"},
        {"0": 4096, "1": 4, "2": 255, "3": 48879, "4": 5, "5": "init_board", "6": "ok"},
        {"0": 6144, "1": 4, "3": 1, "4": 12, "5": "INIT_CLOCK", "6": "Trace Overflow", "7": "a,b"},
        {"0": 8191, "1": 4, "2": 0, "4": 0, "5": "uart_init", "6": "ok", "7": "say \"hi\""},
        {"0": 8192, "1": 4, "2": 16, "3": 256, "4": 4096, "5": "main", "6": "ok", "7": "line1\r\nline2"},
        {"0": 12288, "1": 4, "2": 32, "3": 512, "4": 7, "6": "gap"},
        {"1": 4, "2": 48, "3": 768, "4": 100, "5": "idle", "6": "ok", "7": "x"},
        {"0": 4095, "1": 4, "2": 64, "3": 1024, "4": 100, "5": "Initialise", "6": "ok"},
        {"0": 16384, "1": 4, "2": 80, "3": 1280, "4": 3, "5": "init", "6": "ok", "7": "'quoted'"},
        {"0": 20480, "1": 4, "2": 96, "3": 1536, "4": 2, "5": "main", "6": "BAD PACKET"},
        {"0": 5120, "1": 4, "2": 112, "3": 1792, "4": 1, "5": "reinit_all", "6": "ok", "7": "tail"},
        {"0": 24576, "1": 4, "2": 128, "3": 2048, "4": 9, "5": "exit", "6": "ok", "7": "end"}
    ])");
}

// A program of one function over every address the rows hold, for the
// derived Index column.
inline void WriteTraceRowsProgram(const std::string& path)
{
    WebDbTesting::TraceFixture::WriteProgram(
        path, Parse(R"({"functions": [{"name": "all", "ranges": [[0, 65536]], "section": 1}]})"));
}

// The twelve rows stored in a database with its schema.
class TraceRows {
public:
    TraceRows()
        : program_(folder_ / "rows.out"),
          fixture_((WriteTraceRowsProgram(program_), TraceRowsDescription(program_)))
    {
        if (database_.CreateSchema(fixture_.Operation()) != 0) {
            throw std::runtime_error("CreateSchema failed: " + database_.LastError());
        }
        Deliver(TraceRowRecords());
    }

    void Deliver(const Json::Value& records)
    {
        WebDbTesting::Delivery delivery = fixture_.Pack(records);
        database_.OnDecodedRecords(delivery.count, delivery.records.data(), delivery.valid.data(), nullptr,
                                   delivery.pool);
    }

    OpenTraceDB& Database() { return database_; }
    const QxTesting::TemporaryFolder& Folder() const { return folder_; }

private:
    QxTesting::TemporaryFolder folder_;
    std::string program_;
    WebDbTesting::TraceFixture fixture_;
    OpenTraceDB database_;
};

}  // namespace TraceDbTests
