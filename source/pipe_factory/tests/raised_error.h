// What an operation raised, as one comparable value: the error's title, text
// and severity.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "lumenToolsError.h"

namespace PipeFactoryTesting {

struct Raised {
    std::string title;
    std::string text;
    int severity = -1;

    bool operator==(const Raised& other) const
    {
        return title == other.title && text == other.text && severity == other.severity;
    }
};

inline std::ostream& operator<<(std::ostream& stream, const Raised& raised)
{
    return stream << "{\"" << raised.title << "\", \"" << raised.text << "\", " << raised.severity << "}";
}

// An error without a title of its own shows its severity's default title.
inline Raised RaisedBy(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        return {error.GetTitle(), error.GetErrorText(), error.GetSeverity()};
    }
    return {"", "(nothing raised)", -1};
}

}  // namespace PipeFactoryTesting
