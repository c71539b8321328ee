#include "pipe_environment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"

namespace {

using QxTesting::TemporaryFolder;

constexpr const char* kOldPath = "/usr/bin:/bin";
// The three folders in front of PATH; "@" stands for the anchor folder.
constexpr const char* kFolders = "@../../../common/bin:@../../../DbgCore/bin:@ofs";

int reuseRecords = 0;

void CountReuse()
{
    ++reuseRecords;
}

std::string Variable(const char* name)
{
    return Platform::GetEnvironmentVariable(name).value_or("(unset)");
}

// The exception record's message in the platform log, or "none". The log
// ends every message with a full stop of its own.
std::string ExceptionRecord(const std::string& logFile)
{
    const std::string marker = "Pipe Factory: Exception in SetEnvironment: ";
    const std::string log = QxTesting::ReadFile(logFile);
    const std::string::size_type start = log.find(marker);
    if (start == std::string::npos) {
        return "none";
    }
    const std::string::size_type end = log.find('\n', start);
    return log.substr(start + marker.size(), end - start - marker.size());
}

std::string Anchored(std::string text, const std::string& anchor)
{
    for (std::string::size_type at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, anchor);
        at += anchor.size();
    }
    return text;
}

struct EnvironmentCase {
    const char* what;
    // No pathinfo.ini when absent.
    std::optional<std::string> pathInfo;
    std::optional<std::string> lumenBin;
    std::optional<std::string> path;
    bool lumenUnloadable;
    int calls;
    // What the environment holds after the calls, "@" for the anchor.
    std::string expected;
};

// The case's name, where a test's listing shows its parameter.
void PrintTo(const EnvironmentCase& entry, std::ostream* out)
{
    *out << entry.what;
}

std::string Report(const std::string& path, const std::string& a, const std::string& b, const std::string& lumenBin,
                   int reuse, const std::string& exception)
{
    return "PATH=" + path + "\nA=" + a + "\nB=" + b + "\nLUMEN_BIN=" + lumenBin + "\nreuse=" + std::to_string(reuse) +
           "\nexception=" + exception + "\n";
}

const std::string kThreeFoldersAndOldPath = std::string(kFolders) + ":" + kOldPath;

const EnvironmentCase kCases[] = {
    {"LUMEN_BIN set", "A=a\n", "/opt/tools", kOldPath, false, 1,
     Report(kOldPath, "(unset)", "(unset)", "/opt/tools", 1, "none")},
    {"two variables", "[paths]\nA=a\nB=b\n", std::nullopt, kOldPath, false, 1,
     Report(kThreeFoldersAndOldPath + ":@a:@b", "@a", "@b", "(unset)", 0, "none")},
    {"a name in two sections", "[one]\nA=a\n[two]\nA=z\nB=b\n", std::nullopt, kOldPath, false, 1,
     Report(kThreeFoldersAndOldPath + ":@a:@a:@b", "@a", "@b", "(unset)", 0, "none")},
    {"no file", std::nullopt, std::nullopt, kOldPath, false, 1,
     Report(kOldPath, "(unset)", "(unset)", "(unset)", 0,
            "runtime error while setting up lumen : failed to open \"@pathinfo.ini\" for reading..")},
    {"an empty file", "", std::nullopt, kOldPath, false, 1,
     Report(kThreeFoldersAndOldPath, "(unset)", "(unset)", "(unset)", 0, "none")},
    {"PATH unset", "A=a\n", std::nullopt, std::nullopt, false, 1,
     Report(std::string(kFolders) + ":@a", "@a", "(unset)", "(unset)", 0, "none")},
    {"the file sets LUMEN_BIN", "LUMEN_BIN=.\n", std::nullopt, kOldPath, false, 2,
     Report(kThreeFoldersAndOldPath + ":@.", "(unset)", "(unset)", "@.", 1, "none")},
    {"lumen unloadable", "A=a\n", std::nullopt, kOldPath, true, 1,
     Report(kOldPath, "(unset)", "(unset)", "(unset)", 0,
            "runtime error while setting up lumen : failed to load lumen with error code 126..")},
    {"a repeated call", "A=a\nB=b\n", std::nullopt, kOldPath, false, 2,
     Report(kThreeFoldersAndOldPath + ":@a:@b", "@a", "@b", "(unset)", 0, "none")},
};

class PipeEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

// Each case in a child of its own, over a copy of lumen in a folder of its
// own, which the child loads before the set-up looks for lumen by name.
TEST_P(PipeEnvironment, FillsTheEnvironmentFromTheInstallation)
{
    const EnvironmentCase& entry = GetParam();
    const TemporaryFolder folder;
    const std::string anchor = folder.Path().string() + "/";
    std::filesystem::copy_file(std::string(QX_BIN_DIR) + "/lumen.so", anchor + "lumen.so");
    if (entry.pathInfo) {
        QxTesting::WriteFile(anchor + "pathinfo.ini", *entry.pathInfo);
    }
    const std::string report = QxTesting::InChildProcess(folder, [&] {
        const std::string logFile = anchor + "platform.log";
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable("QX_TRACE_LOGFILE", logFile);
        for (const char* name : {"A", "B", "LUMEN_BIN", "PATH"}) {
            Platform::UnsetEnvironmentVariable(name);
        }
        if (entry.lumenBin) {
            Platform::SetEnvironmentVariable("LUMEN_BIN", *entry.lumenBin);
        }
        if (entry.path) {
            Platform::SetEnvironmentVariable("PATH", *entry.path);
        }
        if (entry.lumenUnloadable) {
            Platform::SetEnvironmentVariable(Platform::kUnloadableLibrariesVariable, "lumen");
        } else {
            QxTesting::ChildRequire(Platform::OpenLibrary(anchor + "lumen.so") != nullptr, "the copy of lumen loads");
        }
        for (int call = 0; call < entry.calls; ++call) {
            EvxTrace::SetUpPipeEnvironment(&CountReuse);
        }
        return Report(Variable("PATH"), Variable("A"), Variable("B"), Variable("LUMEN_BIN"), reuseRecords,
                      ExceptionRecord(logFile));
    });
    EXPECT_EQ(report, Anchored(entry.expected, anchor));
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeEnvironment, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                             std::string name = info.param.what;
                             for (char& character : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(character))) {
                                     character = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
