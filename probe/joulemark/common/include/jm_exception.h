// The exception inside the energy-measurement libraries: the probe checks,
// the collector and the managers throw it, and the library interface turns
// it into its result codes and lines. It never leaves the library.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace Joulemark {

class JMException : public std::exception {
public:
    explicit JMException(std::string message) : message_(std::move(message)) {}

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace Joulemark
