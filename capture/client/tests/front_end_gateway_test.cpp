// The front end over the real data-server gateway in build/bin, which its
// gateway proxy starts on the first free port from 55760, with the probe
// stand-in inside it set up by its scenario file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "front_end_1.h"
#include "gateway_fixture.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;

TEST(FrontEndWithGateway, ConnectReadsTheProbesClockThroughTheGateway)
{
    const CaptureTesting::GatewayFiles files("clock 100000000 16 2\n", "[Global]\nrivo=usb:1\n[Channel 0]\nnumPins=1\n",
                                             true);

    FrontEnd_1* frontEnd = acquireFrontEnd();
    frontEnd->setProperty("propsFile", (files.folder / "rivo.props").c_str());
    frontEnd->connect();
    EXPECT_EQ(frontEnd->clockHz(), 100000000.0);
    EXPECT_EQ(frontEnd->multiplier(), 16.0);
    EXPECT_EQ(frontEnd->divider(), 2.0);
    releaseFrontEnd(frontEnd);

    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "a gateway is left";
    const std::vector<std::string> expected = {
        "createDataClient(1)",           "clients 1",
        "connect(usb:1)",                "read(3)",
        "read 1 0x08000032 0x000005f5",  "read 1 0x08000030 0x0000e100",
        "read 1 0x08000034 0x00001002",  "disconnect()"};
    const std::vector<std::string> calls = QxTesting::ReadLines(files.folder / "log");
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
}

}  // namespace
