// The conversions of request arguments to C++ values that command handlers
// use, and the process's test setting QX_DS_JSONINTERFACE_DATAMARSHALLER_TESTTYPE.
#pragma once

#include <json/value.h>

#include <string>

class DataMarshaller {
public:
    // DelayThread makes each connection's worker wait 5 s before its first
    // message; DelayCaller makes the creator of each connection's inbox (the
    // server's thread) wait 5 s.
    enum TestType { None = 0, DelayThread = 1, DelayCaller = 2 };

    // Reads the variable, once, when the library is loaded: "None",
    // "DelayThread" or "DelayCaller" exactly; anything else, or unset, is None.
    static void ReadTestType();
    static TestType GetTestType();

    // JsonCpp's own conversions; where JsonCpp refuses, std::runtime_error
    // "Cannot convert <value written compact> to unsigned int" (" to int",
    // " to bool", " to string").
    static unsigned int ToUInt(const Json::Value& value);
    static int ToInt(const Json::Value& value);
    static bool ToBool(const Json::Value& value);
    static std::string ToString(const Json::Value& value);
    static const Json::Value& ToValue(const Json::Value& value);

private:
    static TestType testType_;
};
