// A JSON text of a test as a value: the options a handler or the JNI bridge
// takes. A text that does not parse fails the test and gives null.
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

}  // namespace WebTesting
