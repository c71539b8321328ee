// The values of a settings file read by name, in whatever section holds them,
// as text, booleans, numbers or comma-separated lists. Every read of a
// variable that is not there throws uConfig::name_error; a value that is no
// boolean or number throws uString::error.
#pragma once

#include <string>
#include <vector>

#include "uConfig.h"
#include "uString.h"

namespace QX_KEL {

class uConfigReader {
public:
    // The settings must outlive the reader.
    explicit uConfigReader(const uConfig& config) : config_(config) {}

    const std::string& Text(const char* key) const { return config_.GetVariable(key).value; }
    bool Bool(const char* key) const { return uString::ToBool(Text(key).c_str()); }
    // For the number types uString::ToNumber is instantiated for.
    template <typename Number>
    Number Read(const char* key) const
    {
        return uString::ToNumber<Number>(Text(key).c_str());
    }
    // Appends the value's pieces between commas.
    void List(const char* key, std::vector<std::string>& entries) const
    {
        uString::Split(entries, Text(key).c_str(), ",");
    }

private:
    const uConfig& config_;
};

}  // namespace QX_KEL
