#include <gtest/gtest.h>

#include <typeinfo>

#include "lumenToolsError.h"
#include "platform/dynamic_library.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Lumen::lumenToolsErrorIF;

// The error object as another module carries it.
struct ThrowerModule {
    ThrowerModule() : library(Platform::OpenLibrary("qx_test_lumen_error_thrower"))
    {
        throwError = reinterpret_cast<void (*)(const char*, const char*, int, const char*)>(
            Platform::FindSymbol(library, "ThrowLumenToolsError"));
        getTdfSectionSize = reinterpret_cast<void (*)(const char*)>(Platform::FindSymbol(library, "GetTdfSectionSize"));
    }
    ~ThrowerModule() { Platform::CloseLibrary(library); }

    const void* Export(const char* symbol) const { return Platform::FindSymbol(library, symbol); }

    Platform::LibraryHandle library;
    void (*throwError)(const char*, const char*, int, const char*);
    void (*getTdfSectionSize)(const char*);
};

TEST(LumenToolsErrorAcrossModules, ThrownByValueInOneModuleIsCaughtByTypeInAnother)
{
    const ThrowerModule module;
    ASSERT_TRUE(module.throwError && module.getTdfSectionSize) << Platform::LastLibraryErrorText();

    // The runtime would also match a hidden copy of the class by its name;
    // what makes it one class for every module is that the module exports
    // the type information the thrown object carries, and the static data.
    const void* typeInfo = module.Export("_ZTIN2Qx3Kel5Lumen15lumenToolsErrorE");
    ASSERT_NE(typeInfo, nullptr) << "the module does not export the class's type information";
    const auto* uninitializedText =
        static_cast<const char* const*>(module.Export("_ZN2Qx3Kel5Lumen15lumenToolsError15UnitializedTextE"));
    const auto* defaultTitles =
        static_cast<const char* const*>(module.Export("_ZN2Qx3Kel5Lumen15lumenToolsError12DefaultTitleE"));
    ASSERT_TRUE(uninitializedText && defaultTitles);
    EXPECT_STREQ(*uninitializedText, "Uninitialized error text");
    EXPECT_STREQ(defaultTitles[lumenToolsError::Fatal], "Fatal");

    bool caught = false;
    try {
        module.throwError("Title", "Text", lumenToolsError::Warning, "Detail");
    } catch (lumenToolsError& error) {
        caught = true;
        EXPECT_EQ(static_cast<const void*>(&typeid(error)), typeInfo);
        EXPECT_STREQ(error.GetTitle(), "Title");
        EXPECT_STREQ(error.GetErrorText(), "Text");
        EXPECT_STREQ(error.GetDetailedText(), "Detail");
        EXPECT_EQ(error.GetSeverity(), lumenToolsError::Warning);
    } catch (...) {
    }
    EXPECT_TRUE(caught) << "not caught as lumenToolsError";

    caught = false;
    try {
        module.getTdfSectionSize("/nonexistent/trace.tdf");
    } catch (lumenToolsErrorIF& error) {
        caught = true;
        EXPECT_STREQ(error.GetErrorText(), "File name passed to load file is not valid.");
        EXPECT_EQ(error.GetSeverity(), lumenToolsErrorIF::Error);
        EXPECT_STREQ(error.GetTitle(), "Error");
    } catch (...) {
    }
    EXPECT_TRUE(caught) << "not caught as lumenToolsErrorIF";
}

}  // namespace
