// The CSV writer: rows merged by time, marker lines, headers, state parts,
// the progress line and the summary on standard output, the ring of files
// and its time order, and a file read back by python3's csv module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data_stream_csv.h"
#include "jm_exception.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Joulemark::DataStreamCSV;
using Joulemark::IDataNotifierWrapper;
using ::testing::ElementsAre;

using Step = std::function<void(IDataNotifierWrapper&)>;

// These helpers turn one call on the writer into a value, so that a case can list its calls as
// data. The arguments are captured by copy, because the step runs long after the helper has
// returned. In the cases below, state format 0 brings the PC and State columns, 1 the digital
// word's fields and 2 no state columns.
Step Configure(uint32_t technology, uint32_t stateFormat)
{
    return [=](IDataNotifierWrapper& sink) { sink.Configure(technology, stateFormat); };
}
// The units differ between input and output: current goes in as nA and the summary shows mA, so
// 1e6 prints as 1.000000. Energy goes in as tenths of a microjoule, so 5 is written as 0.5000.
Step Energy(double time, double voltage, double current, double energy)
{
    return [=](IDataNotifierWrapper& sink) { sink.OnEnergySample(time, voltage, current, energy); };
}
// Carries no state of its own; the expected rows show "Active mode" for it.
Step Pc(double time, uint32_t pc)
{
    return [=](IDataNotifierWrapper& sink) { sink.OnPc(time, pc); };
}
// The cases expect state 3 as "Low power mode" and 7 as "Invalid record".
Step PcState(double time, uint32_t pc, uint32_t state)
{
    return [=](IDataNotifierWrapper& sink) { sink.OnPcState(time, pc, state); };
}
Step Word(double time, uint64_t word)
{
    return [=](IDataNotifierWrapper& sink) { sink.OnDigitalWord(time, word); };
}
// A limit of 0 gives the marker without a number; 120 gives "OVERCURRENT (120mA)!!!".
Step OverCurrent(uint32_t limit)
{
    return [=](IDataNotifierWrapper& sink) { sink.OnOverCurrent(limit); };
}
Step BadData()
{
    return [](IDataNotifierWrapper& sink) { sink.OnBadData(); };
}
Step TriggerOff(double time)
{
    return [=](IDataNotifierWrapper& sink) { sink.OnTriggerOff(time); };
}

constexpr char kEnergyHeader[] = "Time(ms),Voltage(mV),Current(nA),Energy(uJ)";
// What the summary shows before any sample: negative time and energy, a maximum of 0 and a minimum
// of 1000 mA, a start value that smaller currents then replace.
constexpr char kNoSampleSummary[] =
    "\r-0.00 secs: Avg Current: 0.000000 mA  Max Current: 0.000000 mA  Min Current: 1000.000000 mA  "
    "Total Energy = -1.000 uJ\n";

// One text serves as average, maximum and minimum, so this fits only cases whose samples all have
// the same current. The carriage return lets each line overwrite the one before it on a console;
// only the summary ends with a line feed, which the cases add themselves.
std::string Progress(const char* seconds, const char* current, const char* energy)
{
    return std::string("\r") + seconds + " secs: Avg Current: " + current + " mA  Max Current: " + current +
           " mA  Min Current: " + current + " mA  Total Energy = " + energy + " uJ";
}

// One run of the writer: the constructor's mode and duration, the calls made on it, and what must
// then be in the file and on standard output.
struct CsvCase {
    const char* what;
    uint32_t mode;
    uint32_t duration;
    std::vector<Step> steps;
    std::vector<std::string> lines;  // the file's
    // Includes the summary, which the writer prints when it is destroyed.
    std::string output;              // on standard output
};

// The newest row stays pending until a sample of another time arrives, and it is never written at
// the end. So the expected files end one row before the last sample, while the summary does count
// it. In the first case 1200 and 1300 nA average to 0.001250 mA, although only the row of 5 ms is
// in the file.
TEST(DataStreamCSV, WritesEachSequenceOfNotificationsAsItsRowsAndLines)
{
    // In the case with progress lines, the sample at 1500 ms adds none, as it is no whole second.
    // The one at 2000 ms is still pending at the end, so its figures come from the summary, the
    // only line there with a line feed.
    const CsvCase cases[] = {
        {"an energy sample and a program counter of one time are one row; the last row stays pending",
         2, 1,
         {Configure(0, 0), Energy(5, 3300, 1200, 5), Pc(5, 0x1F0), Energy(6, 3300, 1300, 6)},
         {std::string(kEnergyHeader) + ",PC,State", "5.0000,3300.0000,1200.0000,0.5000,0x1f0,Active mode"},
         "\r0.01 secs: Avg Current: 0.001250 mA  Max Current: 0.001300 mA  Min Current: 0.001200 mA  "
         "Total Energy = 0.600 uJ\n"},
        {"marker lines write no pending row first",
         0, 1,
         {Configure(0, 2), Energy(1, 3300, 1e6, 10), OverCurrent(0), OverCurrent(120), BadData()},
         {kEnergyHeader, "0,0,0,0,OVERCURRENT!!!", "0,0,0,0,OVERCURRENT (120mA)!!!", "0,0,0,0,BAD DATA!!!"},
         "OVERCURRENT!!!\nOVERCURRENT (120mA)!!!\nBAD DATA detected\n" + Progress("0.00", "1.000000", "1.000") + "\n"},
        // A trigger-off time is the pending row's time from then on: the next
        // sample of another time writes a row of it without a sample.
        {"a trigger-off time is written as a stream writes it, four decimals once a row was written",
         0, 1,
         {Configure(0, 2), TriggerOff(2.5), Energy(3, 3300, 1e6, 10), Energy(4, 3300, 1e6, 20), TriggerOff(4),
          Energy(5, 3300, 1e6, 30), TriggerOff(6), Energy(7, 3300, 1e6, 40)},
         {kEnergyHeader, "2.5,0,0,0,HW TRIGGER OFF", "2.5000,-1.0000,-1.0000,-1.0000",
          "3.0000,3300.0000,1000000.0000,1.0000", "4.0000,0,0,0,HW TRIGGER OFF",
          "4.0000,3300.0000,1000000.0000,2.0000", "5.0000,3300.0000,1000000.0000,3.0000",
          "6.0000,0,0,0,HW TRIGGER OFF", "6.0000,-1.0000,-1.0000,3.0000"},
         Progress("0.01", "1.000000", "4.000") + "\n"},
        {"the digital word's fields, interrupt mask 0x2F, bits 36 and 54 the program counter 0x1000002",
         1, 0,
         {Configure(1, 1), Word(1, (uint64_t{1} << 36) | (uint64_t{1} << 54)), Word(2, ~uint64_t{0}), Word(3, 0)},
         {"PRCM,OBSSIG0-3,RF_CORE_STATE,MCU_PD,MCU_VD,C3PO,AUX_PO,AUX,AON,INTERRUPT,PC,PC_ERR,WARM_RESET,"
          "SLEEP/DEEPSLEEP,OBSSIG4-6",
          "0,0,0,0,0,0,0,0,0,0,0x1000002,0,0,0,0", "255,15,15,31,3,1,3,3,3,47,0x3107fffe,1,1,3,7"},
         ""},
        {"power states, and rows of a state without a sample",
         2, 0,
         {Configure(0, 0), PcState(1, 0x2000, 3), PcState(2, 0x10, 7), Pc(3, 0)},
         {std::string(kEnergyHeader) + ",PC,State", "1.0000,-1.0000,-1.0000,-1.0000,0x2000,Low power mode",
          "2.0000,-1.0000,-1.0000,-1.0000,0x10,Invalid record"},
         "\r0.00 secs: Avg Current: 0.000000 mA  Max Current: 0.000000 mA  Min Current: 1000.000000 mA  "
         "Total Energy = -1.000 uJ\n"},
        {"state only, program counter and state", 1, 0, {Configure(0, 0), Pc(1, 0xABC), Pc(2, 0)},
         {"PC,State", "0xabc,Active mode"}, ""},
        {"energy and no state: the header's line goes on", 2, 1, {Configure(0, 2)}, {std::string(kEnergyHeader) + ","},
         kNoSampleSummary},
        {"a progress line per whole second without a duration",
         0, 0,
         {Configure(0, 2), Energy(0, 3300, 1e6, 10), Energy(1000, 3300, 1e6, 20), Energy(1500, 3300, 1e6, 30),
          Energy(2000, 3300, 1e6, 40)},
         {kEnergyHeader, "0.0000,3300.0000,1000000.0000,1.0000", "1000.0000,3300.0000,1000000.0000,2.0000",
          "1500.0000,3300.0000,1000000.0000,3.0000"},
         Progress("0.00", "1.000000", "1.000") + Progress("1.00", "1.000000", "2.000") +
             Progress("2.00", "1.000000", "4.000") + "\n"},
        {"none with a duration", 0, 5000, {Configure(0, 2), Energy(0, 3300, 1e6, 10), Energy(1000, 3300, 1e6, 20)},
         {kEnergyHeader, "0.0000,3300.0000,1000000.0000,1.0000"}, Progress("1.00", "1.000000", "2.000") + "\n"},
        {"no sample: the summary of the initial values", 0, 0, {}, {}, kNoSampleSummary},
        {"no summary in state-only mode", 1, 0, {Configure(0, 0)}, {"PC,State"}, ""},
    };
    for (const CsvCase& c : cases) {
        // Names the case in a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.what);
        QxTesting::TemporaryFolder folder;
        testing::internal::CaptureStdout();
        {
            // The inner block destroys the writer before anything is checked: the summary must be
            // printed while the capture is still on, and the file must be complete when it is
            // read.
            DataStreamCSV writer(folder / "out.csv", c.mode, c.duration, 0);
            for (const Step& step : c.steps) {
                step(writer);
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(QxTesting::ReadLines(folder.Path() / "out.csv"), c.lines);
    }
}

// The files in the folder, by name.
std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order. Sorting by text puts "out.csv" before
    // "out_0.csv", and "out_10.csv" before "out_2.csv", so this is not the order of age.
    std::sort(names.begin(), names.end());
    return names;
}

// The rows' times of the files in order, each file's header left out.
std::vector<int> RowTimes(const std::filesystem::path& folder, const std::vector<std::string>& files)
{
    std::vector<int> times;
    for (const std::string& file : files) {
        const std::vector<std::string> lines = QxTesting::ReadLines(folder / file);
        EXPECT_FALSE(lines.empty()) << file;
        // Ten is the line limit WriteSamples gives the writer, header included.
        EXPECT_LE(lines.size(), 10u) << file;
        // Starts behind the header; a file without any lines adds nothing.
        for (std::size_t line = 1; line < lines.size(); ++line) {
            // Conversion stops at the decimal point, so "117.0000,3300.0000" gives 117.
            times.push_back(std::stoi(lines[line]));
        }
    }
    return times;
}

// A mode-0 writer of ten lines a file given energy samples at 1, 2, ... ms;
// the last stays pending.
void WriteSamples(const std::string& name, int samples, uint32_t technology, uint8_t saveAll)
{
    // Captured only to keep the writer's summary out of the test's own output; the text is
    // dropped.
    testing::internal::CaptureStdout();
    {
        // The duration of 1 turns the progress lines off, and the last argument limits each file
        // to ten lines.
        DataStreamCSV writer(name, 0, 1, saveAll, 10);
        writer.Configure(technology, 2);
        for (int time = 1; time <= samples; ++time) {
            writer.OnEnergySample(time, 3300, 1000, time);
        }
    }
    testing::internal::GetCapturedStdout();
}

// Both ends are included, and a last number below the first gives an empty list.
std::vector<int> Consecutive(int first, int last)
{
    std::vector<int> times;
    for (int time = first; time <= last; ++time) {
        times.push_back(time);
    }
    return times;
}

// Checks which files are left and that their rows, read from the oldest file to the newest, form
// one run without gaps or repeats. That fails if the ring drops the wrong file or if the names do
// not follow the age after a wrap.
TEST(DataStreamCSV, KeepsARingOfFilesAndPutsItInTimeOrder)
{
    const struct {
        const char* what;
        uint32_t technology;
        uint8_t saveAll;
        // The last sample stays pending, so one row fewer is written: 162 samples give 161 rows.
        int samples;
        std::vector<std::string> order;  // oldest first
        // The oldest row still kept. With 161 rows and five full files of 9, the last 45 remain,
        // so the first is 117. In the sixteen-file case 159 rows fill 18 files, and the two
        // dropped ones held 8 and 9 rows, which leaves 18 as the first.
        int firstRow;
    } cases[] = {
        // The first file holds 8 rows, every later one 9: 161 rows wrap twice.
        {"five files", 0, 0, 162, {"out.csv", "out_0.csv", "out_1.csv", "out_2.csv", "out_3.csv"}, 117},
        {"five files that wrapped at their end", 0, 0, 90,
         {"out.csv", "out_0.csv", "out_1.csv", "out_2.csv", "out_3.csv"}, 45},
        {"every file kept", 0, 1, 63, {"out.csv", "out_0.csv", "out_1.csv", "out_2.csv", "out_3.csv", "out_4.csv",
                                       "out_5.csv"}, 1},
        {"sixteen files of a low-power-radio target", 1, 0, 160,
         {"out.csv", "out_0.csv", "out_1.csv", "out_2.csv", "out_3.csv", "out_4.csv", "out_5.csv", "out_6.csv",
          "out_7.csv", "out_8.csv", "out_9.csv", "out_10.csv", "out_11.csv", "out_12.csv", "out_13.csv",
          "out_14.csv"},
         18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QxTesting::TemporaryFolder folder;
        WriteSamples(folder / "out.csv", c.samples, c.technology, c.saveAll);
        // FileNames answers in text order, while the case lists its files by age, so a sorted copy
        // is compared.
        std::vector<std::string> sorted = c.order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(FileNames(folder.Path()), sorted);
        // Ends at samples - 1 because of the pending row.
        EXPECT_EQ(RowTimes(folder.Path(), c.order), Consecutive(c.firstRow, c.samples - 1));
    }
}

// Twenty samples write 19 rows, which fill files of 8, 9 and 2. Three files are enough to show the
// first name and two numbered ones without any being dropped.
TEST(DataStreamCSV, NamesTheRingFromTheFileNameAlone)
{
    QxTesting::TemporaryFolder folder;
    // Two full stops: the first file is the name given, the others a_0.b, ...
    WriteSamples(folder / "a.b.c", 20, 0, 0);
    EXPECT_THAT(FileNames(folder.Path()), ElementsAre("a.b.c", "a_0.b", "a_1.b"));

    // A full stop in a folder's name is no extension: its rows stay in it.
    std::filesystem::create_directory(folder.Path() / "run.1");
    WriteSamples(folder / "run.1/out.csv", 20, 0, 0);
    EXPECT_THAT(FileNames(folder.Path() / "run.1"), ElementsAre("out.csv", "out_0.csv", "out_1.csv"));
    // The rows start at 1, so nothing was lost or written outside the folder.
    EXPECT_EQ(RowTimes(folder.Path() / "run.1", {"out.csv", "out_0.csv", "out_1.csv"}), Consecutive(1, 19));
}

// The constructor itself throws, so a measurement with a bad path fails during its set-up and not
// at the first sample. A missing folder is not created.
TEST(DataStreamCSV, RefusesAnOutputFileThatCannotBeOpened)
{
    QxTesting::TemporaryFolder folder;
    EXPECT_THROW(DataStreamCSV(folder / "missing/out.csv", 0, 0, 0), Joulemark::JMException);
}

// Uses an independent reader to show that the file is plain CSV, with the numbers kept to four
// decimals.
TEST(DataStreamCSV, WritesAFilePythonsCsvModuleReadsBack)
{
    QxTesting::TemporaryFolder folder;
    const std::string file = folder / "readback.csv";
    testing::internal::CaptureStdout();
    {
        DataStreamCSV writer(file, 0, 1, 0);
        writer.Configure(0, 2);
        // The values cover a fraction, a negative number that rounds to -12.0001, a zero voltage
        // and 1e12, which must be written without an exponent. The fourth sample only pushes the
        // third one out of the pending row, hence three rows.
        const double samples[][4] = {
            {0.25, 3299.5, 1234567.891, 0.5}, {0.5, 3300, -12.00006, 12345}, {0.75, 0, 1e12, 1}, {1, 1, 1, 1}};
        for (const auto& s : samples) {
            writer.OnEnergySample(s[0], s[1], s[2], s[3]);
        }
    }
    testing::internal::GetCapturedStdout();
    // JOULEMARK_TEST_DIR has to be a string literal from the build, as it is joined to its
    // neighbours at compile time. The test also needs python3 at this path.
    const QxTesting::ProgramRun run =
        QxTesting::RunProgram("/usr/bin/python3 '" JOULEMARK_TEST_DIR "/csv_readback.py' '" + file + "'");
    // Shows the script's error text when it fails, which the output comparison alone would not.
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output,
              "header Time(ms)|Voltage(mV)|Current(nA)|Energy(uJ)\n"
              "row 0.2500|3299.5000|1234567.8910|0.0500\n"
              "row 0.5000|3300.0000|-12.0001|1234.5000\n"
              "row 0.7500|0.0000|1000000000000.0000|0.1000\n"
              "rows 3\n");
}

}  // namespace
