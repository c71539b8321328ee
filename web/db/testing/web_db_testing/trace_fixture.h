// A trace operation as the trace table database meets it, built from one
// JSON description, and deliveries of decoded records packed the way the
// engine's reading worker hands them over: for the tests, the benchmark and
// trace_db_tool.
//
// The description:
//   {"fields": [{"name", "size", "text": bool}, ...]   the sample layout, back to back
//    "clockHz": F                                       a trace application with that clock
//                                                       (absent or null: no trace application)
//    "objectFile": path                                 the program, read through qx_objread
//                                                       (absent or null: none)
//    "columns": [{"name", "source", "datatype", "format", "transform"}, ...]}
//                                                       the column description, by code
// A record of a delivery is an object of field index to value: a number is
// written little-endian in the field's size; a text of a text field is
// appended to the delivery's pool; {"offset", "length"} is written as given.
// A named field is present, the others absent.
#pragma once

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "web_operation.h"

class ObjectFileInfo;

namespace WebDbTesting {

// One delivery: count records, their valid flags and the string pool.
struct Delivery {
    int count = 0;
    std::vector<unsigned char> records;
    std::vector<unsigned char> valid;
    std::string pool;
};

class TraceFixture {
public:
    // Throws std::invalid_argument for a description of the wrong shape.
    TraceFixture();
    explicit TraceFixture(const Json::Value& description);
    ~TraceFixture();
    TraceFixture(const TraceFixture&) = delete;
    TraceFixture& operator=(const TraceFixture&) = delete;

    // The sample layout, the trace application's clock (null: none) and the
    // program (null: none). Throws std::invalid_argument, or
    // std::runtime_error when the program cannot be read.
    void SetLayout(const Json::Value& fields, const Json::Value& clockHz, const Json::Value& objectFile);
    // The column description; throws std::invalid_argument.
    void SetColumns(const Json::Value& columns);

    WebOperation& Operation() { return operation_; }

    // The records packed in the layout; throws std::invalid_argument for a
    // field index outside it or a value of the wrong type.
    Delivery Pack(const Json::Value& records) const;

    // A stand-in program at path whose object description (the reader's
    // "<path>.objinfo.json") is the given one.
    static void WriteProgram(const std::string& path, const Json::Value& objectDescription);

private:
    void ReleaseTraceApp();

    WebOperation operation_;
    std::unique_ptr<ObjectFileInfo> objectFile_;
};

}  // namespace WebDbTesting
