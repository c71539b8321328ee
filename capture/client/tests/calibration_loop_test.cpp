// A deskew in closed loop on the probe model in-process: data lines skewed
// by 2, -1 and 3 samples at 100 MHz line up after one alignment.
#include <gtest/gtest.h>

#include "calibration_fixture.h"
#include "deskew_loop.h"

namespace {

class CalibrationLoopTest : public CaptureTesting::CalibrationTest {};

TEST_F(CalibrationLoopTest, AlignedDelaysLineTheDataUp)
{
    auto channel = OpenChannel(4);
    probe_.SetExportClock(100e6);
    const int skews[] = {0, 2, -1, 3};
    for (uint32_t line = 0; line < 4; ++line) {
        ASSERT_TRUE(probe_.SetLineSignal(line, skews[line], 0));
    }
    CaptureTesting::DeskewByDataAndCapture(*channel);
    // Relative to line 1, line 2 leads by 3 and line 3 lags by 1; the clock
    // follows the data lines' smallest delay.
    QX_KEL::RIVO::CLIENT::Cal written;
    channel->readCal(written);
    EXPECT_EQ(written.procs[0].delay, 1);
    EXPECT_EQ(written.procs[1].delay, 1);
    EXPECT_EQ(written.procs[2].delay, 4);
    EXPECT_EQ(written.procs[3].delay, 0);
}

}  // namespace
