/*
 * Checks how an input line is split into commands, run and reported, mostly from tables of cases.
 * A row may write "{dir}" for the temporary folder, whose path is known only at run time, and
 * InFolder fills it in just before the row is used. For each row of the first table the console is
 * reset, the preparing lines run, the double's record is cleared, and only then are the lines
 * under test processed. SplitTokens is also tested directly, without a console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "qscope_testing.h"
#include "qscope_texts.h"

namespace {

using QscopeTesting::JoulemarkCreated;
using namespace QscopeTexts;

// Every "{dir}" of the text as the folder's path.
std::string InFolder(std::string text, const std::string& folder)
{
    // With the folder "/tmp/x", "{dir}/board.dat" becomes "/tmp/x/board.dat". The search resumes
    // where the replacement begins, so the folder's path must not contain "{dir}" itself.
    for (std::string::size_type at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at)) {
        text.replace(at, 5, folder);
    }
    return text;
}

// Works on its own copy, which leaves the constant table untouched; an empty list stays empty.
std::vector<std::string> InFolder(std::vector<std::string> texts, const std::string& folder)
{
    for (std::string& text : texts) {
        text = InFolder(text, folder);
    }
    return texts;
}

TEST(LineHandling, LinesBecomeCommandsAndUseCases)
{
    // Used as a preparing line by the rows that need a connection; its own output is never
    // compared.
    const std::string connect = "connect --config {dir}/board.dat pyl";
    struct Case {
        const char* what;
        std::vector<std::string> before;  // processed first, their output not looked at
        std::vector<std::string> lines;
        std::string out;
        std::string errors;
        std::vector<std::string> calls;  // of the library double
    };
    // An unknown command is reported with its arguments and inner blanks, as in "frob  a". A
    // config typed by the user is in excess because the connection's own is appended to the
    // command. The refused measurement leaves a create call but no run or destroy, and prints
    // nothing.
    const Case cases[] = {
        {"an empty line", {}, {""}, "", "", {}},
        {"blanks and semicolons only", {}, {";;  ;", "   "}, "", "", {}},
        {"help lists every command but prodtest", {}, {"help"}, kListing, "", {}},
        {"help prodtest still shows its help", {}, {"help prodtest"}, kProdtestHelp, "", {}},
        {"help of several, one unknown", {}, {"help quit nosuch log"},
         "Exit the interactive tool\nEnable logging\n", "Unknown command: nosuch\n", {}},
        {"names are case-sensitive", {}, {"Help"}, "", "Unknown command: Help\n", {}},
        {"an unknown command, then the rest of the line", {}, {"frob  a; help quit"},
         "Exit the interactive tool\n", "Unknown command: frob  a\n", {}},
        {"a use case before connect", {}, {"joulemark -o a.csv jm", "prodtest -i tests.txt"}, "",
         std::string(kNotConnected) + kNotConnected, {}},
        {"-h in a file name asks no help", {}, {"joulemark -o run-high.csv jm"}, "", kNotConnected, {}},
        {"a use case's help before connect", {}, {"prodtest --help"}, kProdtestHelp, "", {}},
        {"the connection's config and device appended", {connect}, {"joulemark -o a.csv jm"}, "", "",
         {JoulemarkCreated("a.csv", "{dir}/board.dat"), "joulemark_run", "joulemark_destroy"}},
        {"quotes keep blanks and semicolons", {connect}, {"joulemark -o \"my run;1.csv\" jm; help quit"},
         "Exit the interactive tool\n", "",
         {JoulemarkCreated("my run;1.csv", "{dir}/board.dat"), "joulemark_run", "joulemark_destroy"}},
        {"a quoted command text", {}, {"\"help quit\""}, "Exit the interactive tool\n", "", {}},
        {"a runtime error, then the next command", {}, {"connect --config {dir}/board.txt pyl; joulemark -o a.csv jm"},
         "", "Incorrect connection file {dir}/board.txt. Must be a .dat or .wkbxml.\n",
         {JoulemarkCreated("a.csv", "{dir}/board.txt"), "joulemark_run", "joulemark_destroy"}},
        {"a refused measurement queues nothing", {connect}, {"joulemark -o refused.csv jm"}, "", "",
         {JoulemarkCreated("refused.csv", "{dir}/board.dat")}},
        {"the mode word missing", {connect}, {"joulemark -o a.csv"}, "", "joulemark: missing option <jm|jm+>\n",
         {}},
        {"the config given again", {connect}, {"joulemark -o a.csv --config {dir}/board.dat jm"}, "",
         "joulemark: excess option -c|--config={dir}/board.dat\n", {}},
    };
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder / "board.dat", "[context]\n");
    QxTesting::WriteFile(folder / "board.txt", "[context]\n");
    const std::string path = folder.Path().string();
    // One double serves the whole table, which is why its record is cleared row by row.
    QscopeTesting::LibraryDouble library;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QscopeTesting::ResetConsole();
        QscopeTesting::Process(InFolder(test.before, path));
        // Placed after the preparing lines, so that only calls made by the lines under test are
        // compared.
        library.Reset();
        const QscopeTesting::Output output = QscopeTesting::Process(InFolder(test.lines, path));
        EXPECT_EQ(output.out, InFolder(test.out, path));
        EXPECT_EQ(output.errors, InFolder(test.errors, path));
        EXPECT_EQ(library.Calls(), InFolder(test.calls, path));
        // Use cases must have finished by the time the line has been processed; one left in the
        // queue would run into the next row.
        EXPECT_EQ(qscope::Console().queue.Size(), 0u);
        // Several rows contain "help quit", which must not be taken for a request to quit.
        EXPECT_FALSE(qscope::Console().quitRequested);
    }
}

TEST(LineHandling, QuitEndsTheLoopAfterItsLine)
{
    QscopeTesting::ResetConsole();
    // The help text proves that the command after quit on the same line still runs; quit takes
    // effect only once the line is done.
    const QscopeTesting::Output output = QscopeTesting::Process({"quit; help quit"});
    EXPECT_EQ(output.out, "Exit the interactive tool\n");
    EXPECT_TRUE(qscope::Console().quitRequested);
    // Takes the quit request back for the tests that follow in this process.
    QscopeTesting::ResetConsole();
}

TEST(LineHandling, SplitTokensKeepsQuotedTextTogether)
{
    struct Case {
        const char* text;
        char separator;
        std::vector<std::string> pieces;
    };
    // Empty pieces are dropped, so surrounding and repeated separators yield nothing. A quote that
    // opens a piece is removed and its closing quote ends the piece: "a"b gives a and b. A quote
    // further inside a piece stays in the text but still shields the separator, so the ';' split
    // leaves the quotes of -o "a;b" for the later split at blanks. An unclosed quote reaches to
    // the end of the text.
    const Case cases[] = {
        {"", ' ', {}},
        {"  a  b ", ' ', {"a", "b"}},
        {"\"a b\" c", ' ', {"a b", "c"}},
        {"\"a b", ' ', {"a b"}},
        {"\"\" a", ' ', {"a"}},
        {"\"a\"b c", ' ', {"a", "b", "c"}},
        {"a;\"b;c\";d", ';', {"a", "b;c", "d"}},
        {"x -o \"a;b\" y; z", ';', {"x -o \"a;b\" y", " z"}},
        {"x \"a;b", ';', {"x \"a;b"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(qscope::SplitTokens(test.text, test.separator), test.pieces);
    }
}

}  // namespace
