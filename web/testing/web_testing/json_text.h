// JSON texts of a test as values and back: the options a handler or the JNI
// bridge takes, the answers a test compares. A text that does not parse fails
// the test and gives null.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

namespace WebTesting {

inline Json::Value ParsedJson(const std::string& text)
{
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text << ": " << errors;
    return value;
}

// The value's compact text, members in name order: what two values compare
// by whatever the integer types inside them.
inline std::string CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

}  // namespace WebTesting
