/*
 * Turns JSON request arguments into C++ values by running JsonCpp's conversions inside one shared
 * wrapper, so that a refused value surfaces as std::runtime_error with the offending JSON in its
 * text. It also holds one process-wide test setting, which is None until ReadTestType runs and is
 * afterwards returned without another look at the environment.
 */
#include "data_marshaller.h"

#include <json/writer.h>

#include <stdexcept>

#include "platform/environment.h"

DataMarshaller::TestType DataMarshaller::testType_ = DataMarshaller::None;

namespace {

constexpr const char* kTestTypeVariable = "QX_DS_JSONINTERFACE_DATAMARSHALLER_TESTTYPE";

std::string Compact(const Json::Value& value)
{
    // An empty indentation makes JsonCpp write on a single line, which fits into an error message.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

template <typename Conversion>
auto Convert(const Json::Value& value, const char* target, Conversion conversion)
{
    try {
        return conversion(value);
    } catch (const Json::Exception&) {
        // For example, ToString of the array [1,2] throws "Cannot convert [1,2] to string".
        throw std::runtime_error("Cannot convert " + Compact(value) + " to " + target);
    }
}

}  // namespace

void DataMarshaller::ReadTestType()
{
    const auto value = Platform::GetEnvironmentVariable(kTestTypeVariable);
    if (value && *value == "DelayThread") {
        testType_ = DelayThread;
    } else if (value && *value == "DelayCaller") {
        testType_ = DelayCaller;
    } else {
        testType_ = None;
    }
}

DataMarshaller::TestType DataMarshaller::GetTestType()
{
    return testType_;
}

unsigned int DataMarshaller::ToUInt(const Json::Value& value)
{
    return Convert(value, "unsigned int", [](const Json::Value& v) { return v.asUInt(); });
}

int DataMarshaller::ToInt(const Json::Value& value)
{
    return Convert(value, "int", [](const Json::Value& v) { return v.asInt(); });
}

bool DataMarshaller::ToBool(const Json::Value& value)
{
    return Convert(value, "bool", [](const Json::Value& v) { return v.asBool(); });
}

std::string DataMarshaller::ToString(const Json::Value& value)
{
    return Convert(value, "string", [](const Json::Value& v) { return v.asString(); });
}

// Returns the reference it was given, so the result lives no longer than the argument.
const Json::Value& DataMarshaller::ToValue(const Json::Value& value)
{
    return value;
}
