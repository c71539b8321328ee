#include "lumenToolsError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Severity = lumenToolsError::Severity_Type;

using ErrorPointer = std::unique_ptr<lumenToolsError>;

// Built in place, so that no copy hides what the case did to the object.
template <typename... Arguments>
ErrorPointer Make(Arguments&&... arguments)
{
    return std::make_unique<lumenToolsError>(std::forward<Arguments>(arguments)...);
}

TEST(LumenToolsError, EdgeCases)
{
    const struct {
        const char* what;
        ErrorPointer (*make)();
        Severity severity;
        const char* errorText;
        const char* detailedText;
        const char* title;  // read last: the first GetTitle stores the default
    } cases[] = {
        {"default object", [] { return Make(); }, lumenToolsError::Error, "Uninitialized error text", "", "Error"},
        {"Information", [] { return Make(lumenToolsError::Information); }, lumenToolsError::Information,
         "Uninitialized error text", "", "Information"},
        {"Warning", [] { return Make("w", lumenToolsError::Warning); }, lumenToolsError::Warning, "w", "", "Warning"},
        {"Internal", [] { return Make(std::string("i"), lumenToolsError::Internal); }, lumenToolsError::Internal, "i",
         "", "Internal"},
        {"Fatal", [] { return Make(nullptr, nullptr, lumenToolsError::Fatal); }, lumenToolsError::Fatal, "", "",
         "Fatal"},
        {"constructed with 5", [] { return Make("t", static_cast<Severity>(5)); }, lumenToolsError::Error, "t", "",
         "Error"},
        {"constructed with -1", [] { return Make("T", "t", static_cast<Severity>(-1)); }, lumenToolsError::Error, "t",
         "", "T"},
        {"SetSeverity 5",
         [] {
             auto error = Make(lumenToolsError::Warning);
             error->SetSeverity(static_cast<Severity>(5));
             return error;
         },
         lumenToolsError::Error, "Uninitialized error text", "", "Error"},
        {"SetSeverity -1",
         [] {
             auto error = Make(lumenToolsError::Warning);
             error->SetSeverity(static_cast<Severity>(-1));
             return error;
         },
         lumenToolsError::Error, "Uninitialized error text", "", "Error"},
        {"the first GetTitle stores the default title",
         [] {
             auto error = Make(lumenToolsError::Warning);
             error->GetTitle();
             error->SetSeverity(lumenToolsError::Fatal);
             return error;
         },
         lumenToolsError::Fatal, "Uninitialized error text", "", "Warning"},
        {"PushText",
         [] {
             auto error = Make("A", lumenToolsError::Error);
             error->PushText("B");
             return error;
         },
         lumenToolsError::Error, "B", "A", "Error"},
        {"detail lines joined",
         [] {
             auto error = Make();
             error->AddDetailedInfo("X");
             error->AddDetailedInfo("Y");
             error->AddDetailedInfo("Z");
             return error;
         },
         lumenToolsError::Error, "Uninitialized error text", "X\nY\nZ", "Error"},
        {"the detailed text is built once",
         [] {
             auto error = Make();
             error->AddDetailedInfo("X");
             error->AddDetailedInfo("Y");
             error->GetDetailedText();
             error->AddDetailedInfo("Z");
             return error;
         },
         lumenToolsError::Error, "Uninitialized error text", "X\nY", "Error"},
        {"null setters and Delete change nothing",
         [] {
             auto error = Make("T", "A", lumenToolsError::Warning);
             error->SetTitle(nullptr);
             error->SetErrorText(nullptr);
             error->AddDetailedInfo(static_cast<const char*>(nullptr));
             error->PushText(static_cast<const char*>(nullptr));
             error->Delete();
             return error;
         },
         lumenToolsError::Warning, "A", "", "T"},
        {"an empty title falls back to the default",
         [] {
             auto error = Make("T", "A", lumenToolsError::Fatal);
             error->SetTitle("");
             return error;
         },
         lumenToolsError::Fatal, "A", "", "Fatal"},
        {"std::string overloads",
         [] {
             auto error = Make();
             error->SetTitle(std::string("T"));
             error->SetErrorText(std::string("A"));
             error->AddDetailedInfo(std::string("X"));
             error->PushText(std::string("B"));
             return error;
         },
         lumenToolsError::Error, "B", "X\nA", "T"},
        {"self-assignment",
         [] {
             auto error = Make("T", "A", lumenToolsError::Internal);
             error->AddDetailedInfo("X");
             const lumenToolsError& same = *error;
             *error = same;
             return error;
         },
         lumenToolsError::Internal, "A", "X", "T"},
        {"assigned from an object with an empty title",
         [] {
             lumenToolsError source("S", lumenToolsError::Warning);
             source.AddDetailedInfo("Y");
             auto error = Make("T", "A", lumenToolsError::Error);
             error->AddDetailedInfo("X");
             *error = source;
             return error;
         },
         lumenToolsError::Warning, "S", "Y", "Warning"},
        {"copy-constructed from an object with an empty title",
         [] {
             const lumenToolsError source("S", lumenToolsError::Information);
             return Make(source);
         },
         lumenToolsError::Information, "S", "", "Information"},
        {"a copy leaves a detailed text already built",
         [] {
             lumenToolsError source("S", lumenToolsError::Error);
             source.AddDetailedInfo("Y");
             auto error = Make();
             error->AddDetailedInfo("X");
             error->GetDetailedText();
             *error = source;
             return error;
         },
         lumenToolsError::Error, "S", "X", "Error"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const ErrorPointer error = row.make();
        EXPECT_EQ(error->GetSeverity(), row.severity);
        EXPECT_STREQ(error->GetErrorText(), row.errorText);
        EXPECT_STREQ(error->GetDetailedText(), row.detailedText);
        EXPECT_STREQ(error->GetTitle(), row.title);
    }
}

}  // namespace
