/*
 * Exercises the loader wrapper against a small module built for these tests. The tests cover how a
 * requested name becomes a file name, where a library is looked for, which path is reported for it
 * and which error codes a failure leaves. Handles are closed once their checks are done, because
 * whether a module is loaded is state of the whole process that other tests would see. The tests
 * that change the working directory or environment variables put them back or unset them for the
 * same reason.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/environment.h"
#include "platform/filesystem.h"

namespace {

using Platform::LibraryFileName;

// A final .dll in any case is swapped for .so, so "Foo.Dll" gives "Foo.so", while a name without
// an extension has .so added. Other extensions stay as they are, as "x.dll.bak" shows. The dot in
// "./dir.d/module" belongs to a folder and does not count as an extension, so that name still gets
// its .so.
TEST(LibraryFileName, MapsWindowsNamesToSharedObjects)
{
    const struct {
        const char* requested;
        const char* expected;
    } cases[] = {
        {"qx_evxt_session", "qx_evxt_session.so"},
        {"qx_evxt_session.dll", "qx_evxt_session.so"},
        {"FOO.DLL", "FOO.so"},
        {"Foo.Dll", "Foo.so"},
        {"x.dll.bak", "x.dll.bak"},
        {"libc.so.6", "libc.so.6"},
        {"/opt/lumen/bin/SigprocDeviceConfigManager", "/opt/lumen/bin/SigprocDeviceConfigManager.so"},
        {"./dir.d/module", "./dir.d/module.so"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(LibraryFileName(row.requested), row.expected) << row.requested;
    }
}

TEST(OpenLibrary, LoadsByBaseNameWithOrWithoutDllExtension)
{
    for (const char* name : {"qx_test_plain_module", "qx_test_plain_module.dll", "qx_test_plain_module.DLL"}) {
        Platform::LibraryHandle library = Platform::OpenLibrary(name);
        ASSERT_NE(library, nullptr) << name << ": " << Platform::LastLibraryErrorText();
        // The lookup gives an untyped address, so the cast must match the exported function's real
        // signature, which takes nothing and returns int.
        auto answer = reinterpret_cast<int (*)()>(Platform::FindSymbol(library, "QxTestModuleAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        const std::string path = Platform::LibraryPath(library);
        EXPECT_NE(path.find("/testbin/qx_test_plain_module.so"), std::string::npos) << path;
        EXPECT_TRUE(Platform::CloseLibrary(library));
    }
}

TEST(ModulePathOf, NamesTheModuleHoldingAnAddress)
{
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_test_plain_module");
    ASSERT_NE(library, nullptr);
    const void* answer = Platform::FindSymbol(library, "QxTestModuleAnswer");
    EXPECT_EQ(Platform::ModulePathOf(answer), Platform::LibraryPath(library));
    Platform::CloseLibrary(library);

    // A static object lies in the image of the test program itself, so its address must lead to
    // the executable. The /proc link is resolved first to compare real paths.
    static const int kInThisProgram = 0;
    EXPECT_EQ(Platform::ModulePathOf(&kInThisProgram), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(Platform::ModulePathOf(nullptr), "");
}

TEST(LoadedLibraryPath, AnswersTheNameALoadedLibraryWasLoadedByWithoutLoadingOne)
{
    // A copy of its own, so that the loader takes it for a new module, reached
    // through a link.
    Platform::LibraryHandle original = Platform::OpenLibrary("qx_test_plain_module");
    ASSERT_NE(original, nullptr);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qx_platform_loaded_path_test";
    // Clears what an interrupted run may have left, since copying and linking below both fail when
    // their target exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "copy");
    std::filesystem::copy_file(Platform::LibraryPath(original), folder / "copy" / "qx_loaded_path_copy.so");
    Platform::CloseLibrary(original);
    const std::filesystem::path link = folder / "qx_loaded_path_module.so";
    std::filesystem::create_symlink(folder / "copy" / "qx_loaded_path_copy.so", link);

    EXPECT_EQ(Platform::LoadedLibraryPath("qx_loaded_path_module"), "");
    // Asked twice on purpose: had the first question loaded the module, this one would find it.
    EXPECT_EQ(Platform::LoadedLibraryPath("qx_loaded_path_module"), "") << "asking loads nothing";
    Platform::LibraryHandle linked = Platform::OpenLibrary(link.string());
    ASSERT_NE(linked, nullptr) << Platform::LastLibraryErrorText();
    // The answer is the path given at load time, the link, and not the copy it points to. Hence
    // the copy's own file name finds nothing below, and neither does a mere tail of the loaded
    // name.
    EXPECT_EQ(Platform::LoadedLibraryPath("qx_loaded_path_module"), link.string());
    EXPECT_EQ(Platform::LoadedLibraryPath("qx_loaded_path_module.DLL"), link.string());
    EXPECT_EQ(Platform::LoadedLibraryPath("qx_loaded_path_copy"), "");
    EXPECT_EQ(Platform::LoadedLibraryPath("loaded_path_module"), "");
    Platform::CloseLibrary(linked);
    std::filesystem::remove_all(folder);
}

TEST(OpenLibrary, MissingLibraryAndSymbolGiveWindowsCodes)
{
    EXPECT_EQ(Platform::OpenLibrary("qx_no_such_module"), nullptr);
    // Read straight after the failed load, before another loader call can replace the stored
    // error. The text names the mapped file, with .so added, rather than the requested name.
    EXPECT_EQ(Platform::LastLibraryError(), Platform::kErrorModuleNotFound);
    EXPECT_NE(Platform::LastLibraryErrorText().find("qx_no_such_module.so"), std::string::npos);

    Platform::LibraryHandle library = Platform::OpenLibrary("qx_test_plain_module");
    ASSERT_NE(library, nullptr);
    // The module exports this name with a leading underscore, so the lookup must fail: the
    // underscore is not added on the caller's behalf.
    EXPECT_EQ(Platform::FindSymbol(library, "QxTestUnderscoredOnly"), nullptr);
    EXPECT_EQ(Platform::LastLibraryError(), Platform::kErrorProcedureNotFound);
    EXPECT_FALSE(Platform::LastLibraryErrorText().empty());
    Platform::CloseLibrary(library);
}

TEST(OpenLibrary, NeverSearchesTheWorkingDirectoryOrPath)
{
    Platform::LibraryHandle original = Platform::OpenLibrary("qx_test_plain_module");
    ASSERT_NE(original, nullptr);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qx_platform_search_test";
    std::filesystem::create_directories(folder);
    // The folder is not emptied beforehand, so a copy from an earlier run has to be overwritten.
    std::filesystem::copy_file(Platform::LibraryPath(original), folder / "qx_cwd_only_module.so",
                               std::filesystem::copy_options::overwrite_existing);
    Platform::CloseLibrary(original);

    // Both settings belong to the whole process, so they are saved here and restored before the
    // folder is removed.
    const std::string savedDirectory = *Platform::CurrentDirectory();
    const std::optional<std::string> savedPath = Platform::GetEnvironmentVariable("PATH");
    ASSERT_TRUE(Platform::ChangeDirectory(folder.string()));
    Platform::SetEnvironmentVariable("PATH", folder.string());

    // The folder is now the working directory and the whole of PATH, yet the bare name fails. With
    // "./" in front the same file loads, which shows that the file itself is good.
    EXPECT_EQ(Platform::OpenLibrary("qx_cwd_only_module"), nullptr);
    Platform::LibraryHandle byPath = Platform::OpenLibrary("./qx_cwd_only_module");
    EXPECT_NE(byPath, nullptr) << Platform::LastLibraryErrorText();
    Platform::CloseLibrary(byPath);

    Platform::ChangeDirectory(savedDirectory);
    Platform::SetEnvironmentVariable("PATH", savedPath.value_or(""));
    std::filesystem::remove_all(folder);
}

TEST(OpenLibrary, TestSeamMakesANamedLibraryUnloadable)
{
    // The count runs on for the life of the process, so the test compares against its starting
    // value. The two refused spellings below add 2, and the later successful load adds nothing.
    const int refusedBefore = Platform::RefusedLoadCount();
    Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "other,qx_test_plain_module");
    EXPECT_EQ(Platform::OpenLibrary("qx_test_plain_module.dll"), nullptr);
    EXPECT_EQ(Platform::LastLibraryError(), Platform::kErrorModuleNotFound);
    EXPECT_EQ(Platform::OpenLibrary("qx_test_plain_module"), nullptr);
    EXPECT_EQ(Platform::RefusedLoadCount(), refusedBefore + 2);
    Platform::UnsetEnvironmentVariable(Platform::kUnloadableLibrariesVariable);
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_test_plain_module");
    EXPECT_NE(library, nullptr);
    EXPECT_EQ(Platform::RefusedLoadCount(), refusedBefore + 2) << "a load that went through is not counted";
    Platform::CloseLibrary(library);
}

}  // namespace
