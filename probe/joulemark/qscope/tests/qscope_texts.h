// The console's texts as a user sees them, which the tests expect: written
// here apart from the program's own, so that a changed text fails a test.
#pragma once

namespace QscopeTexts {

// Ends in three line ends, so two blank lines stand before the first prompt.
inline constexpr const char* kBanner =
    "Welcome to qscope interactive tool (v1.0.0.1)\n"
    "\n"
    "Type 'help' to display top-level help and display a list of commands\n"
    "Type 'help <command>' for help with a specific command\n"
    "\n\n";
// Ends in a blank and no line end: what a command prints follows on the prompt's own line, and
// with piped input the prompts run together.
inline constexpr const char* kPrompt = "qscope> ";
// Leaves out prodtest, which is still a command with help of its own. The program prints the same
// listing for -h, --help and an unknown start option.
inline constexpr const char* kListing =
    "  quit          Exit the interactive tool\n"
    "  help          List all supported commands or get help on an invidual command\n"
    "  connect       Connect to the target\n"
    "  disconnect    Disconnect from a target\n"
    "  log           Enable logging\n"
    "  joulemark     This is simple help for joulemark\n"
    "\n"
    "For detailed help on a specific command type: help <command>\n";
// Expected both from "help joulemark" and from "joulemark -h", the latter even before a connection
// is made. The blanks and tabs count, as the comparison is exact.
inline constexpr const char* kJoulemarkHelp =
    "This is advanced help for joulemark\n"
    "Options:\n"
    "-s|--sampfreq \t The rate at which samples are collected. Default is 2K.(optional)\n"
    "-o|--out \t The output file name. The only format supported is csv.(mandatory)\n"
    "-D|--duration \t The amount of time in ms that the samples should be collected. \n"
    "\t\t By default the samples will be collected indefinitely until interrupted by Ctrl+C. (optional)\n"
    "-t|--trig \t Synchronize with hw trigger (GPIOIN1). This is only applicable to PYLL standalone probe. "
    "(optional)\n"
    "-r|--range \t Specify 'lo' (for low range) and 'hi' (for high range). This is only applicable to PYLL "
    "standalone probe with JMHDR add-on. Default is 'lo'. (optional)\n"
    "--saveall \t Save all captured data to output file. By default the last ~33 minutes of data is saved for "
    "JM-FERN technology and\n"
    "\t\t last ~1 minute of data is saved for JMHDR technology due to large data size. (optional)\n"
    "-h|--help \t Help\n"
    "Argument:\n"
    "<jm|jm+> \t [jm] mode is energy samples only. [jm+] mode is energy plus PC samples.\n";
// Shown for "help prodtest" and "prodtest --help", with or without a connection.
inline constexpr const char* kProdtestHelp =
    "This is advanced help for prodtest\n"
    "Options:\n"
    "-i|--input \t The input filename with the parameters to test and the expected values.\n";
// Printed once for each use case refused, so a test that tries two expects it twice. The line end
// belongs to the text, which lets the copies simply be joined.
inline constexpr const char* kNotConnected = "Session must be connected before running use case\n";

}  // namespace QscopeTexts
