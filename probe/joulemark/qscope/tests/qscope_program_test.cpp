// build/bin/qscope run as a user runs it, its standard input a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qscope_texts.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace QscopeTexts;

QxTesting::ProgramRun RunQscope(const std::string& arguments, const std::string& input,
                                const std::string& workingDirectory = "", const std::string& program = QSCOPE_PROGRAM)
{
    const std::string change = workingDirectory.empty() ? "" : "cd '" + workingDirectory + "' && ";
    return QxTesting::RunProgram(change + "'" + program + "'" + arguments, input);
}

// What the prompt shows for each prompt of the input: the banner, then a
// prompt before each line read.
std::string Session(const std::string& output, int prompts)
{
    std::string session = kBanner;
    session += kPrompt + output;
    for (int prompt = 1; prompt < prompts; ++prompt) {
        session += kPrompt;
    }
    return session;
}

TEST(QscopeProgram, StartOptions)
{
    struct Case {
        const char* arguments;
        std::string out;
        std::string errors;
    };
    const Case cases[] = {
        {" -x", kListing, "Unknown option -x."},
        {" -h", kListing, ""},
        {" --help", kListing, ""},
        {" -v", "qscope v1.0.0.1\n", ""},
        {" --version -h", std::string("qscope v1.0.0.1\n") + kListing, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments);
        const QxTesting::ProgramRun run = RunQscope(test.arguments, "");
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, test.out);
        EXPECT_EQ(run.errors, test.errors);
    }
}

// One run per case; every case ends at quit or the end of its input, with
// exit status 0.
TEST(QscopeProgram, PromptLoop)
{
    QxTesting::TemporaryFolder folder;
    std::filesystem::copy_file(QSCOPE_BOARDS_DIR "/pyll_fernhi.dat", folder.Path() / "board.dat");
    const std::string connect = "connect --config \"" + (folder / "board.dat") + "\" pyl\n";
    // The head and the tail of the line would each run as a line of their own
    // if it were cut at the limit.
    const std::string longLine = "help quit" + std::string(1014, ' ') + "; help disconnect" + std::string(60, ' ');
    struct Case {
        const char* what;
        std::string input;
        std::string out;  // after the banner and the first prompt
        int prompts;
        std::string errors;
    };
    const Case cases[] = {
        {"quit", "quit\nhelp\n", "", 1, ""},
        {"end of input", "", "", 1, ""},
        {"a last line without a line end", "help quit", "", 1, ""},
        {"end of transmission", "\x04help\nhelp\n", "", 1, ""},
        {"a word with a capital", "Help\nquit\n", "", 2, "Unknown command: Help\n"},
        {"use cases before connect", "joulemark -o a.csv jm\nprodtest -i t.txt\n", "", 3,
         "Session must be connected before running use case\nSession must be connected before running use case\n"},
        {"help of a use case before connect", "joulemark -h\n", kJoulemarkHelp, 2, ""},
        {"help joulemark", "help joulemark\n", kJoulemarkHelp, 2, ""},
        {"the mode word missing", connect + "joulemark -o a.csv\n", "", 3, "joulemark: missing option <jm|jm+>\n"},
        {"a line over the limit", longLine + "\nhelp log\n", std::string(kPrompt) + "Enable logging\n", 2,
         "Line too long: at most 1023 characters\n"},
    };
    ASSERT_EQ(longLine.size(), 1100u);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const QxTesting::ProgramRun run = RunQscope("", test.input, folder.Path().string());
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, Session(test.out, test.prompts));
        EXPECT_EQ(run.errors, test.errors);
    }
}

// The energy library is looked for beside the program, never beside the
// working directory: a library of that name one folder above where the
// user stands is not loaded, one folder above the program is, and its
// missing entry point names the path as tried.
TEST(QscopeProgram, EnergyLibraryComesFromBesideTheProgram)
{
    QxTesting::TemporaryFolder folder;
    std::filesystem::create_directories(folder.Path() / "work");
    std::filesystem::copy_file(QSCOPE_PLAIN_MODULE, folder.Path() / "joulemarkstandalone.so");
    std::filesystem::copy_file(QSCOPE_BOARDS_DIR "/pyll_fernhi.dat", folder.Path() / "work" / "board.dat");
    const std::string input = "connect --config board.dat pyl\njoulemark -o energy.csv -D 300 jm\nquit\n";

    const QxTesting::ProgramRun standing = RunQscope("", input, folder / "work");
    EXPECT_EQ(standing.errors, "");
    EXPECT_NE(standing.output.find("Stopping joulemark after 300ms\n"), std::string::npos) << standing.output;
    EXPECT_GT(QxTesting::ReadLines(folder.Path() / "work" / "energy.csv").size(), 100u);

    const std::filesystem::path bin = folder.Path() / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(QSCOPE_PROGRAM, bin / "qscope");
    std::filesystem::create_symlink(std::filesystem::path(QSCOPE_PROGRAM).parent_path() / "argtable2.so",
                                    bin / "argtable2.so");
    const QxTesting::ProgramRun beside = RunQscope("", input, folder / "work", (bin / "qscope").string());
    EXPECT_EQ(beside.errors, "Function joulemark_create not found in " + bin.string() +
                                 "/../joulemarkstandalone.dll\n");
}

}  // namespace
