// What the trace data file's tests share: the bytes of sections as the file
// holds them and the text of the error an operation throws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lumenToolsError.h"

namespace TdfFileTesting {

inline const std::string kIdentifier = "TDF2";

inline std::string U32(std::uint32_t value)
{
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// A section with any size field.
inline std::string SectionBytes(std::uint32_t size, std::uint32_t version, const std::string& name,
                                const std::string& data = "")
{
    return U32(size) + U32(version) + U32(static_cast<std::uint32_t>(name.size())) + name + data;
}

// A well-formed section.
inline std::string Section(std::uint32_t version, const std::string& name, const std::string& data = "")
{
    return SectionBytes(static_cast<std::uint32_t>(12 + name.size() + data.size()), version, name, data);
}

// The text of the error the operation throws, after checking that it is an
// error without a title of its own.
template <typename Operation>
std::string ErrorOf(Operation&& operation)
{
    using Qx::Kel::Lumen::lumenToolsError;
    try {
        operation();
    } catch (lumenToolsError& error) {
        EXPECT_EQ(error.GetSeverity(), lumenToolsError::Error);
        EXPECT_STREQ(error.GetTitle(), "Error");
        return error.GetErrorText();
    }
    return "(nothing thrown)";
}

}  // namespace TdfFileTesting
