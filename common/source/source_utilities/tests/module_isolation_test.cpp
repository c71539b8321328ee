#include <gtest/gtest.h>

#include <string>

#include "platform/dynamic_library.h"
#include "platform/process_shared.h"
#include "qx_testing/scoped_environment.h"
#include "uEnvironment.h"

namespace {

struct ProbeModule {
    explicit ProbeModule(const char* name) : library(Platform::OpenLibrary(name))
    {
        takeSnapshot = reinterpret_cast<void (*)()>(Platform::FindSymbol(library, "ProbeTakeSnapshot"));
        format = reinterpret_cast<const char* (*)(char*, int, const char*)>(
            Platform::FindSymbol(library, "ProbeFormatLatest"));
        environmentLock = reinterpret_cast<const void* (*)()>(Platform::FindSymbol(library, "ProbeEnvironmentLock"));
        xercesLock = reinterpret_cast<const void* (*)()>(Platform::FindSymbol(library, "ProbeXercesLock"));
        readsUnsigned = reinterpret_cast<bool (*)(const char*)>(Platform::FindSymbol(library, "ProbeReadsUnsigned"));
    }
    Platform::LibraryHandle library;
    void (*takeSnapshot)();
    const char* (*format)(char*, int, const char*);
    const void* (*environmentLock)();
    const void* (*xercesLock)();
    bool (*readsUnsigned)(const char*);
};

TEST(ModuleIsolation, EachModuleHasItsOwnTimeSnapshot)
{
    ProbeModule first("qx_test_module_state_a");
    ProbeModule second("qx_test_module_state_b.dll");
    ASSERT_TRUE(first.takeSnapshot && first.format && second.takeSnapshot && second.format)
        << Platform::LastLibraryErrorText();

    char buffer[32];
    EXPECT_STREQ(second.format(buffer, sizeof(buffer), "%Y"), "Invalid time");
    EXPECT_STREQ(second.format(buffer, 5, "%Y"), "Inva");

    first.takeSnapshot();
    EXPECT_EQ(std::string(first.format(buffer, sizeof(buffer), "%Y")).size(), 4u);
    EXPECT_STREQ(second.format(buffer, sizeof(buffer), "%Y"), "Invalid time")
        << "a snapshot in one module must not reach another";
}

TEST(ModuleIsolation, TheEnvironmentLockIsSharedByEveryModule)
{
    ProbeModule first("qx_test_module_state_a");
    ProbeModule second("qx_test_module_state_b");
    ASSERT_TRUE(first.environmentLock && second.environmentLock);
    EXPECT_EQ(first.environmentLock(), second.environmentLock());
    EXPECT_EQ(first.environmentLock(), &Platform::ProcessShared::environmentLock);
}

TEST(ModuleIsolation, TheXmlLibraryLockIsSharedByEveryModule)
{
    ProbeModule first("qx_test_module_state_a");
    ProbeModule second("qx_test_module_state_b");
    ASSERT_TRUE(first.xercesLock && second.xercesLock);
    EXPECT_EQ(first.xercesLock(), second.xercesLock());
    EXPECT_EQ(first.xercesLock(), &Platform::ProcessShared::xercesLock);
    EXPECT_NE(first.xercesLock(), first.environmentLock());
}

// Every module reads the variable, at its own set-up say; the process says
// once that its value is no number.
TEST(ModuleIsolation, AnUnreadableNumberIsReportedOncePerProcess)
{
    ProbeModule first("qx_test_module_state_a");
    ProbeModule second("qx_test_module_state_b");
    ASSERT_TRUE(first.readsUnsigned && second.readsUnsigned);
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_MODULES_NUMBER", "abc");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(first.readsUnsigned("QX_MODULES_NUMBER"));
    EXPECT_FALSE(second.readsUnsigned("QX_MODULES_NUMBER"));
    EXPECT_FALSE(QX_KEL::uEnvironment::GetUnsignedVariable("QX_MODULES_NUMBER", 100));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QX_MODULES_NUMBER=\"abc\" is not an unsigned number up to 100; it counts as unset\n");
}

}  // namespace
