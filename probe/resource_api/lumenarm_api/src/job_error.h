// A job that cannot be programmed, with the text the host is shown: always
// one of the library's constant texts, so that an export can hand it on
// after the exception is gone.
#pragma once

#include <exception>

namespace LumenArm {

// What a resource that fails to program its job makes the host read, and
// what an export answers for any other failure it catches.
constexpr const char kTargetAccessFailed[] = "Target Access Failed";

// What a hardware breakpoint at an address the Cortex-M breakpoint unit
// cannot compare makes the host read.
constexpr const char kAddressOutOfRange[] = "Address exceeds the allowed range";

class JobError : public std::exception {
public:
    // The text is a constant of the library.
    explicit JobError(const char* text) noexcept : text_(text) {}

    const char* what() const noexcept override { return text_; }

private:
    const char* text_;
};

}  // namespace LumenArm
