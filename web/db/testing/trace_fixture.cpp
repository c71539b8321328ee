#include "web_db_testing/trace_fixture.h"

#include <fstream>
#include <stdexcept>

#include "object_file_info.h"
#include "trace_app.h"

namespace WebDbTesting {

namespace {

const Json::Value& Member(const Json::Value& object, const char* name, bool (Json::Value::*is)() const)
{
    const Json::Value& value = object[name];
    if (!(value.*is)()) {
        throw std::invalid_argument(std::string("\"") + name + "\" missing or of the wrong type");
    }
    return value;
}

void WriteLittleEndian(unsigned char* at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        at[i] = static_cast<unsigned char>(i < 8 ? value >> (8 * i) : 0);
    }
}

}  // namespace

TraceFixture::TraceFixture()
{
    ObjectFileInfo::SetReaderLibrary(QX_OBJREAD_LIBRARY);
}

TraceFixture::TraceFixture(const Json::Value& description) : TraceFixture()
{
    if (!description.isObject()) {
        throw std::invalid_argument("a fixture description is an object");
    }
    SetLayout(Member(description, "fields", &Json::Value::isArray), description["clockHz"], description["objectFile"]);
    SetColumns(Member(description, "columns", &Json::Value::isArray));
}

TraceFixture::~TraceFixture()
{
    operation_.objectFile = nullptr;
    ReleaseTraceApp();
}

void TraceFixture::ReleaseTraceApp()
{
    if (operation_.traceIndex >= 0) {
        CTraceApp::DestroyInstance(operation_.traceIndex);
        operation_.traceIndex = -1;
    }
}

void TraceFixture::SetLayout(const Json::Value& fields, const Json::Value& clockHz, const Json::Value& objectFile)
{
    if (!fields.isArray() || !(clockHz.isNull() || clockHz.isNumeric()) ||
        !(objectFile.isNull() || objectFile.isString())) {
        throw std::invalid_argument("a layout is fields, a clock or null and a program or null");
    }
    auto layout = std::make_unique<ColumnInfo>();
    std::uint32_t offset = 0;
    for (const Json::Value& field : fields) {
        if (!field.isObject()) {
            throw std::invalid_argument("a field is an object");
        }
        const int size = Member(field, "size", &Json::Value::isUInt).asInt();
        const bool text = field.get("text", false).asBool();
        layout->names.push_back(Member(field, "name", &Json::Value::isString).asString());
        layout->byteSizes.push_back(size);
        layout->textFlags.push_back(text ? 1 : 0);
        layout->offsets.push_back(offset);
        layout->validMasks.push_back(1u << (layout->count % 32));
        layout->kinds.push_back(0);
        offset += static_cast<std::uint32_t>(size);
        ++layout->count;
    }
    operation_.columnInfo = std::move(layout);

    ReleaseTraceApp();
    if (!clockHz.isNull()) {
        operation_.traceIndex = CTraceApp::CreateInstance();
        if (operation_.traceIndex < 0) {
            throw std::runtime_error("no free trace application slot");
        }
        CTraceApp::GetInstance(operation_.traceIndex)->m_clockFrequency = clockHz.asDouble();
    }

    operation_.objectFile = nullptr;
    objectFile_.reset();
    if (objectFile.isString()) {
        objectFile_ = std::make_unique<ObjectFileInfo>(objectFile.asString());
        if (!objectFile_->errorText.empty()) {
            throw std::runtime_error(objectFile_->errorText);
        }
        operation_.objectFile = objectFile_.get();
    }
}

void TraceFixture::SetColumns(const Json::Value& columns)
{
    if (!columns.isArray()) {
        throw std::invalid_argument("columns are an array");
    }
    auto table = std::make_unique<ColumnProcessingTable>();
    for (const Json::Value& column : columns) {
        if (!column.isObject()) {
            throw std::invalid_argument("a column is an object");
        }
        table->names.push_back(Member(column, "name", &Json::Value::isString).asString());
        table->source.push_back(Member(column, "source", &Json::Value::isInt).asInt());
        table->datatype.push_back(Member(column, "datatype", &Json::Value::isInt).asInt());
        table->format.push_back(Member(column, "format", &Json::Value::isInt).asInt());
        table->transform.push_back(Member(column, "transform", &Json::Value::isInt).asInt());
        ++table->count;
    }
    operation_.columnProcessing = std::move(table);
}

Delivery TraceFixture::Pack(const Json::Value& records) const
{
    if (!records.isArray()) {
        throw std::invalid_argument("records are an array");
    }
    const ColumnInfo empty;
    const ColumnInfo& layout = operation_.columnInfo != nullptr ? *operation_.columnInfo : empty;
    const std::uint32_t recordSize = layout.RowBytes();
    const std::uint32_t flagBytes = layout.ValidBytes();
    Delivery delivery;
    delivery.count = static_cast<int>(records.size());
    delivery.records.assign(static_cast<std::size_t>(delivery.count) * recordSize, 0);
    delivery.valid.assign(static_cast<std::size_t>(delivery.count) * flagBytes, 0);
    for (Json::ArrayIndex r = 0; r < records.size(); ++r) {
        const Json::Value& record = records[r];
        if (!record.isObject()) {
            throw std::invalid_argument("a record is an object");
        }
        for (const std::string& name : record.getMemberNames()) {
            std::size_t end = 0;
            unsigned long index = 0;
            try {
                index = std::stoul(name, &end);
            } catch (const std::exception&) {
                end = 0;
            }
            if (end != name.size() || index >= layout.count) {
                throw std::invalid_argument("no field " + name + " in the layout");
            }
            unsigned char* at = delivery.records.data() + static_cast<std::size_t>(r) * recordSize + layout.offsets[index];
            const int size = layout.byteSizes[index];
            const Json::Value& value = record[name];
            if (value.isString() || value.isObject()) {
                if (size < 6) {
                    throw std::invalid_argument("a text needs a field of 6 bytes");
                }
                std::uint64_t offset = delivery.pool.size();
                std::uint64_t length = 0;
                if (value.isString()) {
                    length = value.asString().size();
                    delivery.pool += value.asString();
                } else {
                    offset = Member(value, "offset", &Json::Value::isUInt64).asUInt64();
                    length = Member(value, "length", &Json::Value::isUInt64).asUInt64();
                }
                WriteLittleEndian(at, offset, 4);
                WriteLittleEndian(at + 4, length, 2);
            } else if (value.isUInt64() || value.isInt64()) {
                WriteLittleEndian(at, value.isUInt64() ? value.asUInt64() : static_cast<std::uint64_t>(value.asInt64()),
                                  size);
            } else {
                throw std::invalid_argument("field " + name + ": a number, a text or {offset, length}");
            }
            delivery.valid[static_cast<std::size_t>(r) * flagBytes + index / 8] |=
                static_cast<unsigned char>(1u << (index % 8));
        }
    }
    return delivery;
}

void TraceFixture::WriteProgram(const std::string& path, const Json::Value& objectDescription)
{
    std::ofstream(path, std::ios::binary) << "stand-in program\n";
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::ofstream(path + ".objinfo.json", std::ios::binary) << Json::writeString(builder, objectDescription);
}

}  // namespace WebDbTesting
