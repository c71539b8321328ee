// Base of every exception the shared source utilities throw, so that a caller
// can catch all of them as one type.
#pragma once

#include <stdexcept>
#include <string>

namespace QX_KEL {

class source_utilities_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace QX_KEL
