// A capture channel's calibration and oversampling registers on the probe
// stand-in: the line calibration's encoding and range check, the FIFO
// capture and its faults, the error status, switching off, and the register
// and sample dumps.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "calibration_fixture.h"
#include "capture_failure.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ChannelUnderTest;
using CaptureTesting::ExpectFailure;
using Lines = std::vector<std::string>;

class CalibrationRegistersTest : public CaptureTesting::CalibrationTest {};

// The open file descriptors of the process.
int OpenFiles()
{
    // Iterating the folder holds a descriptor of its own, so the count includes it. Compare two
    // counts with each other; a single one is no exact figure.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

// Line by line: the settings written, registers A and B as written, and the
// settings read back. The lines past the three in use are written as
// setupPins left them.
TEST_F(CalibrationRegistersTest, WriteCalEncodesAndReadCalDecodes)
{
    // Register A is the enable bit 0x8000, the receiver pin times 0x100 and the delay. Register B
    // is the filter times 0x1000, the sign bit 0x0800, the stretch's magnitude times 0x100, the
    // plateau code times 0x20 and the debounce. The last row's B is thus 0x7000 + 0x0800 + 0x0300
    // + 0x0040 + 0x0004 = 0x7b44.
    const struct {
        int32_t stretch;
        int32_t plateau;
        const char* a;
        const char* b;
    } rows[] = {
        // Clock on receiver pin 4; no sign bit for a negative stretch.
        {-3, 3, "write 1 0x0800811e 0x00008400", "write 1 0x0800813e 0x00007304"},
        // 0 has the sign bit; plateau 5 is code 1.
        {0, 5, "write 1 0x08008100 0x00008201", "write 1 0x08008120 0x00007824"},
        // +3 with the sign bit; plateau 7 is code 2.
        {3, 7, "write 1 0x08008102 0x00008502", "write 1 0x08008122 0x00007b44"},
    };
    auto channel = OpenChannel(3);
    Cal cal = channel->cal;
    channel->setupPins(cal);
    // The delay is the line number, so a value written to the wrong line shows up in register A.
    // Slots 3 to 7 keep what setupPins gave them.
    for (uint32_t line = 0; line < 3; ++line) {
        cal.procs[line].filter = 7;
        cal.procs[line].debounce = 4;
        cal.procs[line].delay = static_cast<int32_t>(line);
        cal.procs[line].stretch = rows[line].stretch;
        cal.procs[line].plateau = rows[line].plateau;
    }
    // The mark comes after opening and pin setup, so their own register traffic stays out of the
    // comparison.
    const std::size_t mark = Mark();
    channel->writeCal(cal);

    // One batch holds two registers for each of eight slots, hence 16: six writes for the lines in
    // use and ten for the rest.
    Lines expected = {"write(16)"};
    for (const auto& row : rows) {
        expected.push_back(row.a);
        expected.push_back(row.b);
    }
    for (uint32_t slot = 3; slot < 8; ++slot) {
        char a[64];
        char b[64];
        std::snprintf(a, sizeof a, "write 1 0x%08x 0x00000400", 0x08008100 + 2 * (slot - 1));
        std::snprintf(b, sizeof b, "write 1 0x%08x 0x00000800", 0x08008120 + 2 * (slot - 1));
        expected.push_back(a);
        expected.push_back(b);
    }
    // The write is followed by a read of 51 registers, as many as the register dump lists. Their
    // values are not compared here.
    expected.push_back("read(51)");
    const Lines written = Since(mark);
    // Stops the test when the log is too short, since the next line would otherwise build its
    // range past the end.
    ASSERT_GE(written.size(), expected.size());
    EXPECT_EQ(Lines(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);

    // Decoding starts from the registers alone, in a fresh record, so a field lost in the encoding
    // cannot be hidden by the value that was set.
    Cal back;
    channel->readCal(back);
    for (uint32_t line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const ProcCal& proc = back.procs[line];
        EXPECT_EQ(proc.stretch, rows[line].stretch);
        EXPECT_EQ(proc.plateau, rows[line].plateau);
        EXPECT_EQ(proc.filter, 7);
        EXPECT_EQ(proc.debounce, 4);
        EXPECT_EQ(proc.delay, static_cast<int32_t>(line));
        EXPECT_EQ(proc.rcvrpin, cal.procs[line].rcvrpin);
        EXPECT_EQ(proc.enable, 1);
    }
    // Three codes cover every plateau, so not each value survives a round trip: 4 shares code 2
    // with 7, and 6 shares code 1 with 5. An unset plateau gets code 2 as well.
    EXPECT_EQ(ChannelUnderTest::plateauCode(4), 2u);
    EXPECT_EQ(ChannelUnderTest::plateauCode(6), 1u);
    EXPECT_EQ(ChannelUnderTest::plateauCode(kUnset), 2u);
}

// The first setting out of range, line by line and in the check's order;
// nothing is written.
TEST_F(CalibrationRegistersTest, AssertCalRefusesTheFirstSettingOutOfRange)
{
    // Each row spoils two settings by member pointer, and the text tells which one was met first.
    // Within a line the order is filter, plateau, debounce, delay, stretch. A row that names the
    // same setting twice tests that setting alone.
    const struct {
        const char* name;
        uint32_t line;
        int32_t ProcCal::*setting;
        int32_t value;
        uint32_t secondLine;
        int32_t ProcCal::*secondSetting;
        int32_t secondValue;
        const char* text;
    } rows[] = {
        {"unset filter", 0, &ProcCal::filter, kUnset, 0, &ProcCal::plateau, 4, "invalid filter"},
        {"filter 8", 1, &ProcCal::filter, 8, 1, &ProcCal::stretch, 9, "invalid filter"},
        {"negative filter", 2, &ProcCal::filter, -1, 2, &ProcCal::filter, -1, "invalid filter"},
        {"plateau before debounce", 0, &ProcCal::plateau, 4, 0, &ProcCal::debounce, 9, "invalid plateau"},
        {"debounce before delay", 0, &ProcCal::debounce, 9, 0, &ProcCal::delay, 32, "invalid debounce"},
        {"negative debounce", 1, &ProcCal::debounce, -1, 1, &ProcCal::debounce, -1, "invalid debounce"},
        {"delay before stretch", 0, &ProcCal::delay, 32, 0, &ProcCal::stretch, 6, "invalid delay"},
        {"negative delay", 2, &ProcCal::delay, -1, 2, &ProcCal::delay, -1, "invalid delay"},
        {"stretch 6", 1, &ProcCal::stretch, 6, 1, &ProcCal::stretch, 6, "invalid stretch"},
        {"stretch -6", 1, &ProcCal::stretch, -6, 1, &ProcCal::stretch, -6, "invalid stretch"},
        // Lines in order: line 0's delay before line 1's filter.
        {"line by line", 0, &ProcCal::delay, 40, 1, &ProcCal::filter, 9, "invalid delay"},
    };
    auto channel = OpenChannel(3);
    Cal valid = channel->cal;
    channel->setupPins(valid);
    // The base record has to pass the check, or a row could fail for a reason other than its own.
    // Stretches of -5 and 5 are the outermost accepted values, next to the refused -6 and 6.
    valid.setManualDefaults();
    valid.procs[1].stretch = -5;
    valid.procs[2].stretch = 5;
    channel->assertCal(valid);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new copy for each row keeps one row's bad values out of the next.
        Cal cal = valid;
        cal.procs[row.line].*row.setting = row.value;
        cal.procs[row.secondLine].*row.secondSetting = row.secondValue;
        const std::size_t mark = Mark();
        ExpectFailure([&] { channel->writeCal(cal); }, Exception::eCALIBRATE, row.text);
        // An empty log shows that the whole record is checked before the first register access, so
        // a refused record leaves the probe's settings as they were.
        EXPECT_TRUE(Since(mark).empty());
    }
    // Lines past those in use are not checked.
    Cal outside = valid;
    outside.procs[3].filter = kUnset;
    channel->assertCal(outside);
}

// One setting is given beforehand on each line, and the others are left for manualCal to fill with
// the defaults 7, 3, 4, 0 and 0.
TEST_F(CalibrationRegistersTest, ManualCalFillsOnlyUnsetSettings)
{
    auto channel = OpenChannel(3);
    Cal cal = channel->cal;
    channel->setupPins(cal);
    cal.procs[1].filter = 3;
    cal.procs[2].delay = 9;
    cal.procs[0].stretch = -2;
    channel->manualCal(cal);
    // The columns are filter, plateau, debounce, delay and stretch. The values given beforehand,
    // 3, 9 and -2, must survive among the defaults.
    const int32_t expected[3][5] = {{7, 3, 4, 0, -2}, {3, 3, 4, 0, 0}, {7, 3, 4, 9, 0}};
    Cal back;
    channel->readCal(back);
    for (uint32_t line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        // The caller's record is filled in place and also written to the probe, so both it and the
        // registers read back must show the same values.
        for (const Cal* record : {&cal, &back}) {
            const ProcCal& proc = record->procs[line];
            EXPECT_EQ((std::vector<int32_t>{proc.filter, proc.plateau, proc.debounce, proc.delay, proc.stretch}),
                      (std::vector<int32_t>(std::begin(expected[line]), std::end(expected[line]))));
        }
    }
}

// The status joins two 16-bit registers, 0x08008010 as the upper half and 0x08008020 as the lower.
// With three lines, 0x8000FFFF is masked to 0x8000E000.
TEST_F(CalibrationRegistersTest, TheErrorStatusIsReadAndClearedWithTheLineMask)
{
    auto channel = OpenChannel(3);
    probe_.SetRegister(1, 0x08008010, 0x8000);
    probe_.SetRegister(1, 0x08008020, 0xFFFF);
    EXPECT_EQ(channel->readOvsError(), 0x8000E000u);
    const std::size_t mark = Mark();
    channel->clearOvsError();
    EXPECT_EQ(Since(mark), (Lines{"write(2)", "write 1 0x08008010 0x0000e000", "write 1 0x08008020 0x0000800f"}));
    EXPECT_EQ(channel->readOvsError(), 0u);
    // A single bit in the lower register, with the upper one at zero, comes back in the same place
    // in the result.
    probe_.SetRegister(1, 0x08008020, 0x4000);
    EXPECT_EQ(channel->readOvsError(), 0x4000u);
}

// Only the enable bit is dropped, 0x8412 to 0x0412, so pin and delay stay in the register. The
// returned value still has the bit, which lets a caller put the old setting back.
TEST_F(CalibrationRegistersTest, DisableClockGivesTheOldRegisterA)
{
    auto channel = OpenChannel(2);
    probe_.SetRegister(1, 0x0800811E, 0x8412);
    const std::size_t mark = Mark();
    EXPECT_EQ(channel->disableClock(), 0x8412u);
    EXPECT_EQ(Since(mark), (Lines{"read(1)", "read 1 0x0800811e 0x00008412", "write(1)",
                                  "write 1 0x0800811e 0x00000412"}));
}

// The STM decoder off, the link idle at once; the reset pulse only when the
// second block asks for it; a link that stays busy times out after 10 reads.
TEST_F(CalibrationRegistersTest, DisableStm)
{
    auto channel = OpenChannel(2);
    probe_.SetRegister(1, 0x08008050, 0x00E1);
    std::size_t mark = Mark();
    channel->disableStm();
    // Bit 0 of 0x08008050 is cleared and the other bits kept, 0xE1 to 0xE0. The link status is
    // read next, and the second block's flag is looked at only after the link is idle.
    EXPECT_EQ(Since(mark), (Lines{"read(1)", "read 1 0x08008050 0x000000e1", "write(1)",
                                  "write 1 0x08008050 0x000000e0", "read(1)", "read 1 0x08008060 0x00000080",
                                  "read(1)", "read 2 0x01c70404 0x00000000"}));

    probe_.SetRegister(2, 0x01C70404, 0x0002);
    mark = Mark();
    channel->disableStm();
    const Lines flagged = Since(mark);
    // The pulse is two batches of one write each, 4 and then 0. Put into one batch, they would log
    // a single "write(2)" and fail here.
    EXPECT_EQ(Lines(flagged.end() - 4, flagged.end()),
              (Lines{"write(1)", "write 2 0x01c40044 0x00000004", "write(1)", "write 2 0x01c40044 0x00000000"}));

    // Bit 0 marks the link as busy: the idle value above was 0x80. The value never changes here,
    // so the wait can end only by its limit.
    probe_.SetRegister(1, 0x08008060, 0x0081);
    mark = Mark();
    ExpectFailure([&] { channel->disableStm(); }, Exception::eFAIL, "timeout waiting for rivo comms to go idle");
    int linkReads = 0;
    for (const std::string& line : Since(mark)) {
        linkReads += line == "read 1 0x08008060 0x00000081" ? 1 : 0;
    }
    EXPECT_EQ(linkReads, 10);
}

// A capture fills each line from its FIFO; a FIFO that never fills and one
// whose count never drops give their texts.
TEST_F(CalibrationRegistersTest, TheOvsCaptureAndItsFaults)
{
    auto channel = OpenChannel(3);
    probe_.SetExportClock(100e6);
    const std::size_t mark = Mark();
    channel->captureOvs();
    const Lines log = Since(mark);
    // The FIFOs were empty: the drain reads nothing; the trigger; every line
    // full at once; 512 words a line.
    EXPECT_EQ(Lines(log.begin(), log.begin() + 13),
              (Lines{"read(3)", "read 1 0x0800820c 0x00000000", "read 1 0x08008214 0x00000000",
                     "read 1 0x0800821c 0x00000000", "read(3)", "read 1 0x0800820c 0x00000000",
                     "read 1 0x08008214 0x00000000", "read 1 0x0800821c 0x00000000", "write(3)",
                     "write 1 0x08008206 0x0000001f", "write 1 0x08008206 0x0000801f", "write 1 0x08008206 0x00000000",
                     "read(3)"}));
    // The count is in words: 0x200 is 512, and at 16 samples a word that makes 8192 samples a
    // line.
    EXPECT_EQ(log[13], "read 1 0x0800820c 0x00000200");
    EXPECT_EQ(std::count(log.begin(), log.end(), "read(512)"), 3);
    // The clock at 100 MHz: 7 samples high, 7 low.
    const uint16_t* clock = channel->lineSampleBuffer(0);
    // The capture starts on a low half: samples 0 to 6 are 0, 7 to 13 are 1, and 14 is 0 again.
    // The 28 samples cover two full periods.
    for (uint32_t sample = 0; sample < 28; ++sample) {
        EXPECT_EQ(CaptureTesting::SampleOf(clock, sample), static_cast<int>(sample / 7 % 2)) << sample;
    }

    ASSERT_TRUE(probe_.SetOvsFault(2, "never_fills"));
    ExpectFailure([&] { channel->captureOvs(); }, Exception::eFAIL, "ovs fifo failed to fill");
    // The first fault is taken back before the next one is set, so that each text comes from a
    // single fault.
    ASSERT_TRUE(probe_.SetOvsFault(2, "none"));
    ASSERT_TRUE(probe_.SetOvsFault(1, "stuck"));
    ExpectFailure([&] { channel->captureOvs(); }, Exception::eFAIL, "failed to clear ovs fifo");

    // Closing comes last, since no capture can follow it on this channel.
    channel->close();
    ExpectFailure([&] { channel->captureOvs(); }, Exception::eSEQUENCE, "channel is not open");
}

// The size is asserted before rows are picked by number. Fixed positions are checked as well as
// the format, so a changed register order fails even if every row is well formed.
TEST_F(CalibrationRegistersTest, TheRegisterDumpHasAnEmptyLineThen51Registers)
{
    auto channel = OpenChannel(2);
    // One nonzero register, the clock's A, shows that the dump holds the probe's values: it must
    // turn up in row 8 and nowhere else among the rows compared.
    probe_.SetRegister(1, 0x0800811E, 0x8400);
    channel->logRegs();
    const Lines dump = QxTesting::ReadLines(Base() + ".reg.txt");
    ASSERT_EQ(dump.size(), 52u);
    EXPECT_EQ(dump[0], "");
    const std::regex row("0x[0-9a-f]{8}=0x[0-9a-f]{4}");
    for (std::size_t line = 1; line < dump.size(); ++line) {
        EXPECT_TRUE(std::regex_match(dump[line], row)) << dump[line];
    }
    EXPECT_EQ(dump[1], "0x08000000=0x0000");
    EXPECT_EQ(dump[5], "0x08008030=0x0000");
    EXPECT_EQ(dump[8], "0x0800811e=0x8400");
    EXPECT_EQ(dump[16], "0x0800813e=0x0000");
    EXPECT_EQ(dump[51], "0x08001088=0x0000");
}

// Samples are unpacked from each word lowest bit first. Bit 1 of word 0 is sample 1, and bit 15 of
// word 511 is sample 511 * 16 + 15 = 8191, the last row.
TEST_F(CalibrationRegistersTest, TheSampleDumpHasTheSettingsAHeaderAndARowASample)
{
    auto channel = OpenChannel(3);
    // The first line of the dump prints this frequency in MHz.
    channel->applyFrequencyChange(100e6);
    Cal cal = channel->cal;
    channel->setupPins(cal);
    cal.setManualDefaults();
    for (uint32_t line = 0; line < 3; ++line) {
        // Every word is set to zero first, so the three bits placed below are the only ones in the
        // dump.
        std::fill(channel->lineSampleBuffer(line), channel->lineSampleBuffer(line) + 512, 0);
    }
    channel->lineSampleBuffer(0)[0] = 0x0001;
    channel->lineSampleBuffer(1)[0] = 0x0002;
    channel->lineSampleBuffer(2)[511] = 0x8000;
    channel->logOvs(cal, ".x.txt");
    const Lines dump = QxTesting::ReadLines(Base() + ".x.txt");
    // Four heading lines, one settings line for each of the three lines, the column header and
    // 8192 sample rows. Row numbers below follow from this: settings from 4, header at 7, sample 0
    // at 8.
    ASSERT_EQ(dump.size(), 4u + 3u + 1u + 8192u);
    EXPECT_EQ(dump[0], "exportFrequency=100.00 MHz");
    EXPECT_EQ(dump[4], "P0 : rcvrpin=4,filter=7,plateau=3,debounce=4,delay=0,stretch=0,enable=1");
    EXPECT_EQ(dump[6], "P2 : rcvrpin=5,filter=7,plateau=3,debounce=4,delay=0,stretch=0,enable=1");
    EXPECT_EQ(dump[7], "P0 P1 P2 Sample");
    EXPECT_EQ(dump[8], " 1  0  0    0");
    EXPECT_EQ(dump[9], " 0  1  0    1");
    EXPECT_EQ(dump.back(), " 0  0  1 8191");
}

// A dump that cannot be created is eFILE with its path; one that cannot be
// written (a full disk) too, and its file is closed.
TEST_F(CalibrationRegistersTest, DumpFilesThatCannotBeMadeOrWritten)
{
    auto channel = OpenChannel(2);
    const Cal cal = channel->cal;
    // The parent folder does not exist, so creating the file fails. Without a suffix argument,
    // logOvs uses ".cap.txt".
    channel->setProperty("file", (folder_ / "missing/cap").c_str());
    ExpectFailure([&] { channel->logRegs(); }, Exception::eFILE, folder_ / "missing/cap.reg.txt");
    ExpectFailure([&] { channel->logOvs(cal); }, Exception::eFILE, folder_ / "missing/cap.cap.txt");

    channel->setProperty("file", Base().c_str());
    // Opening /dev/full succeeds and writing to it fails for lack of space, so the links take the
    // dumps past creation to the write error.
    std::filesystem::create_symlink("/dev/full", Base() + ".cap.txt");
    std::filesystem::create_symlink("/dev/full", Base() + ".reg.txt");
    // Counted after the links are made and just before the failing writes; a descriptor left open
    // by either dump would raise the second count.
    const int open = OpenFiles();
    ExpectFailure([&] { channel->logOvs(cal); }, Exception::eFILE, Base() + ".cap.txt");
    ExpectFailure([&] { channel->logRegs(); }, Exception::eFILE, Base() + ".reg.txt");
    EXPECT_EQ(OpenFiles(), open);
}

}  // namespace
