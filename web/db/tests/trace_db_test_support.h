// What the trace table database's tests share: descriptions of columns and
// fields in short form, a TraceDB whose layout and statement texts the tests
// may read, and reading stored rows back.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "qx_testing/temporary_folder.h"
#include "trace_db.h"
#include "web_db_testing/trace_fixture.h"

namespace TraceDbTests {

// Transform codes of the column description.
enum Transform {
    kFunctionInfoIndex = 0,
    kFunctionName = 1,
    kFileName = 2,
    kDirectoryName = 3,
    kDisassemble = 4,
    kLineNumber = 5,
    kRowNumber = 6,
    kTimeMs = 7,
    kNone = 8,
};

inline Json::Value Parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        throw std::invalid_argument(errors);
    }
    return value;
}

inline Json::Value Field(const std::string& name, int size, bool text = false)
{
    Json::Value field;
    field["name"] = name;
    field["size"] = size;
    field["text"] = text;
    return field;
}

// A column: datatype 0 "Number", 1 "String", 2 none; format 0/1/2.
inline Json::Value Column(const std::string& name, int source, int transform, int datatype = 0, int format = 0)
{
    Json::Value column;
    column["name"] = name;
    column["source"] = source;
    column["datatype"] = datatype;
    column["format"] = format;
    column["transform"] = transform;
    return column;
}

inline Json::Value Description(const std::vector<Json::Value>& fields, const std::vector<Json::Value>& columns,
                               const Json::Value& clockHz = Json::Value(), const Json::Value& objectFile = Json::Value())
{
    Json::Value description;
    description["fields"] = Json::arrayValue;
    for (const Json::Value& field : fields) {
        description["fields"].append(field);
    }
    description["columns"] = Json::arrayValue;
    for (const Json::Value& column : columns) {
        description["columns"].append(column);
    }
    description["clockHz"] = clockHz;
    description["objectFile"] = objectFile;
    return description;
}

// A TraceDB whose protected layout and statement texts the tests read.
class OpenTraceDB : public TraceDB {
public:
    using TraceDB::createFilterTempSql;
    using TraceDB::insertFilterSql;
    using TraceDB::insertSql;
    using TraceDB::pageFilterSql;
    using TraceDB::allFilterSql;
    using TraceDB::hasFunctionColumns;
    using TraceDB::hasRowNumberColumn;
    using TraceDB::functionChangeCount;
    using TraceDB::insertBatch;
};

// The rows of a query on the connection, each row its values as text ("NULL"
// for a null) joined by "|", rows joined by "\n".
inline std::string Rows(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return std::string("prepare failed: ") + sqlite3_errmsg(db);
    }
    std::string text;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (!text.empty()) {
            text += '\n';
        }
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            if (c != 0) {
                text += '|';
            }
            const unsigned char* value = sqlite3_column_text(statement, c);
            text += value != nullptr ? reinterpret_cast<const char*>(value) : "NULL";
        }
    }
    sqlite3_finalize(statement);
    return text;
}

// The stored rows in rowid order: every table column, "sizes" as upper-case
// hexadecimal.
inline std::string StoredRows(TraceDB& db)
{
    std::string columns;
    for (const std::string& name : db.TableColumns()) {
        columns += (columns.empty() ? "" : ", ") + (name == "sizes" ? std::string("hex(sizes)") : name);
    }
    return Rows(db.Connection(), "SELECT " + columns + " FROM TraceTable ORDER BY rowid");
}

// A stand-in program in a folder of its own: main (function 1) at
// 0x1000-0x100F with lines 10 and 11, helper (2) at 0x1040-0x105F with line
// 20, and between them no_source at 0x1010-0x101F, which without source
// information is no function of the look-ups.
class Program {
public:
    Program()
    {
        WebDbTesting::TraceFixture::WriteProgram(Path(), Parse(R"({
            "functions": [
                {"name": "main", "source": ["/src/app", "main.c"], "ranges": [[4096, 4112]]},
                {"name": "no_source", "ranges": [[4112, 4128]]},
                {"name": "helper", "source": ["/src/app", "util.c"], "ranges": [[4160, 4192]]}],
            "sourceFiles": [
                {"texts": ["/src/app", "main.c"], "lines": [[10, 0, 4096, 4100], [11, 0, 4100, 4112]]},
                {"texts": ["/src/app", "util.c"], "lines": [[20, 0, 4160, 4192]]}]})"));
    }
    std::string Path() const { return folder_ / "app.out"; }

private:
    QxTesting::TemporaryFolder folder_;
};

}  // namespace TraceDbTests
