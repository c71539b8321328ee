// decoder_rows over CortexDecoder: a raw file of history records (what the
// engine stand-ins read out of the data records) pages out as Arm rows with
// read and write cells through the engine of each engine row; an id of no
// engine row prints error 2.
#include <gtest/gtest.h>

#include <string>

#include "arm_decoder_testing/history_stream_writer.h"
#include "host_cpu_ids.h"
#include "qx_testing/run_program.h"
#include "qx_testing/temporary_folder.h"

namespace ArmDecoderTesting {
namespace {

using namespace Qx::Kel::Trace::HostCpuId;

class CortexDecoderRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        HistoryStreamWriter stream;
        for (std::uint32_t i = 0; i < 4; ++i) {
            stream.Instruction(3 * i + 1, 0x8000 + 8 * i, 4, 0xE5901000)
                .Access(3 * i + 2, 1, 0x2000 + i, 0x100 + i)
                .Access(3 * i + 3, 2, 0x3000 + i, 0x200 + i);
        }
        QxTesting::WriteFile(History(), std::string(stream.Bytes().begin(), stream.Bytes().end()));
    }

    std::string History() const { return (folder_.Path() / "history.bin").string(); }

    QxTesting::ProgramRun RunRows(std::uint32_t cpuId, const std::string& options) const
    {
        return QxTesting::RunProgram(
            std::string(DECODER_ROWS_TOOL) + " CortexDecoder " + History() + " --cpu " + std::to_string(cpuId) + " " +
                options,
            "");
    }

    QxTesting::TemporaryFolder folder_;
};

TEST_F(CortexDecoderRows, AnIdOfNoEngineRowPrintsError2)
{
    const QxTesting::ProgramRun run = RunRows(kCortexM4, "");
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output,
              "error\tTrace Decoder: Target can not be supported by this decoder due to internal register size "
              "limits.\n");
}

TEST_F(CortexDecoderRows, EachEngineRowPagesTheStreamIntoArmRows)
{
    // Blocks of 500 bytes cut records; "ETMControl" 12 marks the data
    // addresses and values traced.
    const std::string expected =
        "init\t32\t26\n"
        "seek\tstart\t5\n"
        "row\t0\t0\tProgram Address=0x8000\tProgram Data=0xe5901000\tCycles=0x0\tTrace Status=Start of trace\t"
        "Trace Status Flag=0x0\n"
        "row\t1\t0\tRead Address=0x2000\tRead Data=0x100\tCycles=0x1\n"
        "row\t2\t0\tWrite Address=0x3000\tWrite Data=0x200\tCycles=0x2\n"
        "row\t3\t0\tProgram Address=0x8008\tProgram Data=0xe5901000\tCycles=0x3\n"
        "row\t4\t0\tRead Address=0x2001\tRead Data=0x101\tCycles=0x4\n"
        "seek\tnext\t5\n"
        "row\t5\t0\tWrite Address=0x3001\tWrite Data=0x201\tCycles=0x5\n"
        "row\t6\t0\tProgram Address=0x8010\tProgram Data=0xe5901000\tCycles=0x6\n"
        "row\t7\t0\tRead Address=0x2002\tRead Data=0x102\tCycles=0x7\n"
        "row\t8\t0\tWrite Address=0x3002\tWrite Data=0x202\tCycles=0x8\n"
        "row\t9\t0\tProgram Address=0x8018\tProgram Data=0xe5901000\tCycles=0x9\n"
        "seek\tnext\t3\n"
        "row\t10\t0\tRead Address=0x2003\tRead Data=0x103\tCycles=0xa\n"
        "row\t11\t0\tWrite Address=0x3003\tWrite Data=0x203\tCycles=0xb\n"
        "row\t12\t0\tTrace Status=End of trace\tTrace Status Flag=0x0\n"
        "seek\tnext\t0\n";
    for (const std::uint32_t cpuId : kArmDataTraceCores) {
        SCOPED_TRACE(cpuId);
        const QxTesting::ProgramRun run = RunRows(cpuId, "--set ETMControl=12 --block 500 --rows 5 --atb 0x1a");
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.output, expected);
    }
}

}  // namespace
}  // namespace ArmDecoderTesting
