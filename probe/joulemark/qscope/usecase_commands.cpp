// joulemark and prodtest: their options, help, and the use cases they queue.
#include "usecase_commands.h"

#include <memory>
#include <stdexcept>

#include "argtable_library.h"
#include "commands.h"
#include "joulemark_library.h"

namespace qscope {

namespace {

// Kept by hand apart from the option table in JoulemarkCommand, so a change to an option has to be
// made in both places.
constexpr const char* kJoulemarkAdvancedHelp =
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

constexpr const char* kProdtestAdvancedHelp =
    "This is advanced help for prodtest\n"
    "Options:\n"
    "-i|--input \t The input filename with the parameters to test and the expected values.\n";

// The entry points of a use case's family, by name.
struct UsecaseNames {
    const char* create;
    const char* run;
    const char* stop;
    const char* destroy;
};

// The names are looked up as text at run time, so a misspelt one still compiles and shows only
// when Get asks for it.
constexpr UsecaseNames kJoulemarkNames{"joulemark_create", "joulemark_run", "joulemark_stop", "joulemark_destroy"};
constexpr UsecaseNames kProdtestNames{"prodtest_create", "prodtest_run", "prodtest_stop", "prodtest_destroy"};

// Both use cases share this template and differ in the library instance, the names, the type of
// the create function and its configuration. The handle parameter is the object's own handle_,
// which create fills through the pointer. Call it once per object, since a second handle would
// replace the first without destroying it.
template <typename CreateFunction, typename Config>
bool CreateUsecase(JoulemarkLibrary& library, const UsecaseNames& names, const Config& config, void*& handle)
{
    const auto create = library.Get<CreateFunction>(names.create);
    // The pointers found here are dropped; Run, Stop and DestroyUsecase look them up again by name
    // when they need them.
    library.Get<HandleFunction>(names.run);
    library.Get<HandleFunction>(names.stop);
    library.Get<HandleFunction>(names.destroy);
    create(&config, &handle);
    // The handle alone decides success: if it is still null after create, the caller must not
    // queue the object.
    return handle != nullptr;
}

// The destruction of a use case: the library's destroy, whose entry point
// was bound before the handle existed, so nothing throws here.
void DestroyUsecase(JoulemarkLibrary& library, const UsecaseNames& names, void*& handle)
{
    // An object whose Create failed or was never called has nothing to release, so the library is
    // not touched.
    if (handle == nullptr) {
        return;
    }
    // The callers are destructors, which are noexcept by default; an exception leaving one would
    // end the process.
    try {
        library.Get<HandleFunction>(names.destroy)(handle);
    } catch (...) {
    }
    // Cleared even if the destroy call threw, so that a repeated call stops at the null check
    // above and does not destroy twice.
    handle = nullptr;
}

}  // namespace

// Overrides the base's destructor, so the handle is also released when the object is deleted
// through a qscope_command pointer.
joulemark::~joulemark()
{
    DestroyUsecase(JoulemarkLibrary::ForJoulemark(), kJoulemarkNames, handle_);
}

bool joulemark::Create(const JoulemarkConfig& config)
{
    return CreateUsecase<JoulemarkCreateFunction>(JoulemarkLibrary::ForJoulemark(), kJoulemarkNames, config,
                                                  handle_);
}

// The handle goes to the library unchecked. JoulemarkCommand keeps to this by queueing an object
// only after its Create returned true.
int32_t joulemark::Run()
{
    return JoulemarkLibrary::ForJoulemark().Get<HandleFunction>(kJoulemarkNames.run)(handle_);
}

int32_t joulemark::Stop()
{
    return JoulemarkLibrary::ForJoulemark().Get<HandleFunction>(kJoulemarkNames.stop)(handle_);
}

prodtest::~prodtest()
{
    DestroyUsecase(JoulemarkLibrary::ForProdtest(), kProdtestNames, handle_);
}

// Works as the joulemark class does, but through the ForProdtest library and the prodtest names;
// the destructor, Run and Stop have to use that same pair, because the handle comes from there.
bool prodtest::Create(const ProdtestConfig& config)
{
    return CreateUsecase<ProdtestCreateFunction>(JoulemarkLibrary::ForProdtest(), kProdtestNames, config, handle_);
}

int32_t prodtest::Run()
{
    return JoulemarkLibrary::ForProdtest().Get<HandleFunction>(kProdtestNames.run)(handle_);
}

int32_t prodtest::Stop()
{
    return JoulemarkLibrary::ForProdtest().Get<HandleFunction>(kProdtestNames.stop)(handle_);
}

// Builds the option table, sets defaults, parses the tokens, and then either prints help or errors
// or creates the measurement and hands it to the queue. Nothing is measured in this function
// itself; Run does that later.
void JoulemarkCommand(Tokens& tokens, command_queue& queue)
{
    const char* const outOfMemory = "joulemark: insufficient memory\n";
    const ArgtableFunctions& argtable = ArgtableLibrary::Get();
    OptionTable table;
    // The two numbers are the least and the most occurrences: 0, 1 makes an option optional, 1, 1
    // makes it mandatory, and a missing mandatory one counts as a parse error.
    arg_int* samplingFrequency = table.Add(argtable.intn(
        "s", "sampfreq", "<int>", 0, 1, "The rate at which samples are collected.  Default is 2Kps."));
    arg_str* output = table.Add(argtable.strn("o", "output", "<output>", 1, 1, "The output file"));
    arg_int* maxOutputSize =
        table.Add(argtable.intn(nullptr, "maxoutsize", "<int>", 0, 1, "The maximum output file size"));
    arg_int* duration = table.Add(argtable.intn(
        "D", "duration", "<int>", 0, 1,
        "The amount of time in ms that the samples should be collected.  By default the samples will be collected "
        "indefinitely until interrupted by user action or until the maximum file size has been reached"));
    arg_str* format =
        table.Add(argtable.strn("f", "format", "[csv|gnuplot]", 0, 1, "Format of the data.  Default is csv"));
    arg_str* device = table.Add(argtable.strn("d", "device", "<name of device>", 0, 1, "The name of the device"));
    arg_str* config = table.Add(argtable.strn("c", "config", "<config file>", 1, 1, "Configuration file"));
    arg_str* range = table.Add(argtable.strn("r", "range", "<lo|hi>", 0, 1, "Range"));
    // With neither a short nor a long name this is a positional argument, so jm or jm+ stands on
    // the command line without a dash.
    arg_str* traceMode = table.Add(argtable.strn(nullptr, nullptr, "<jm|jm+>", 1, 1, "Trace mode"));
    arg_lit* trigger = table.Add(argtable.litn("t", "trig", 0, 1, "HW Trigger"));
    arg_lit* saveAll = table.Add(argtable.litn(nullptr, "saveall", 0, 1, "Save all data to output file"));
    arg_lit* help = table.Close(argtable, outOfMemory);
    // Defaults have to be in place before Parse, which overwrites a value only when its option is
    // given. A command without -s thus keeps 2000, and one without -D keeps 0, which stands for no
    // time limit.
    samplingFrequency->ival[0] = 2000;
    maxOutputSize->ival[0] = 1024;
    duration->ival[0] = 0;
    format->sval[0] = "csv";
    range->sval[0] = "lo";
    const int errors = table.Parse(argtable, tokens, outOfMemory);
    // Help is tested before the errors, because "joulemark --help" alone also lacks the mandatory
    // output, config and mode and would otherwise end in error messages.
    if (help->count == 1) {
        JoulemarkHelp(true);
        return;
    }
    if (errors > 0) {
        table.PrintErrors(argtable, "joulemark");
        return;
    }
    JoulemarkConfig settings;
    settings.samplingFrequency = static_cast<uint32_t>(samplingFrequency->ival[0]);
    settings.outputFile = output->sval[0];
    settings.maxOutputSize = static_cast<uint32_t>(maxOutputSize->ival[0]);
    settings.duration = static_cast<uint32_t>(duration->ival[0]);
    settings.format = format->sval[0];
    settings.device = device->sval[0];
    settings.configFile = config->sval[0];
    settings.range = range->sval[0];
    settings.traceMode = traceMode->sval[0];
    // The flags are passed on as 1 or 0, derived from how often the option was seen.
    settings.trigger = trigger->count > 0 ? 1 : 0;
    settings.saveAll = saveAll->count > 0 ? 1 : 0;
    auto measurement = std::make_unique<joulemark>();
    // If Create gives no handle, the unique_ptr deletes the object on return, its destructor finds
    // a null handle, and nothing is queued.
    if (measurement->Create(settings)) {
        // Ownership moves to the queue here. The duration goes along a second time, besides the
        // copy in settings, and is 0 when no limit was given.
        queue.Enqueue("joulemark", std::move(measurement), duration->ival[0]);
    }
}

// Follows the same steps as JoulemarkCommand, but its three options are all mandatory, so there
// are no defaults to set before Parse.
void ProdtestCommand(Tokens& tokens, command_queue& queue)
{
    const char* const outOfMemory = "prodtest: insufficient memory\n";
    const ArgtableFunctions& argtable = ArgtableLibrary::Get();
    OptionTable table;
    arg_str* input = table.Add(argtable.strn("i", "input", "<config file>", 1, 1, "The output file"));
    arg_str* device = table.Add(argtable.strn("d", "device", "<name of device>", 1, 1, "The name of the device"));
    arg_str* config = table.Add(argtable.strn("c", "config", "<config file>", 1, 1, "Configuration file"));
    arg_lit* help = table.Close(argtable, outOfMemory);
    const int errors = table.Parse(argtable, tokens, outOfMemory);
    // As in JoulemarkCommand, help has to win over the errors that the missing mandatory options
    // cause.
    if (help->count == 1) {
        ProdtestHelp(true);
        return;
    }
    if (errors > 0) {
        table.PrintErrors(argtable, "prodtest");
        return;
    }
    ProdtestConfig settings;
    settings.inputFile = input->sval[0];
    settings.device = device->sval[0];
    settings.configFile = config->sval[0];
    auto test = std::make_unique<prodtest>();
    if (test->Create(settings)) {
        // A production test has no duration option, so the queue gets 0.
        queue.Enqueue("prodtest", std::move(test), 0);
    }
}

// The commands pass true for their help option; false gives the one-line text.
void JoulemarkHelp(bool detailed)
{
    WriteOut(detailed ? kJoulemarkAdvancedHelp : "This is simple help for joulemark\n");
}

void ProdtestHelp(bool detailed)
{
    WriteOut(detailed ? kProdtestAdvancedHelp : "This is simple help for prodtest\n");
}

}  // namespace qscope
