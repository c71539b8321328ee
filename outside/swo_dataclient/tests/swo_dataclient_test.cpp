// The swo_dataclient stand-in through its exports, bound by name as its users
// bind it: the firmware version from the environment within the caller's 256
// bytes, the last request, and the variant without createDataClient.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"
#include "qx_testing/scoped_environment.h"
#include "swo_data_client.h"
#include "swo_dataclient_testing.h"

namespace {

using SwoDataClientTesting::Controls;

TEST(SwoDataClientStandIn, AnswersTheEnvironmentsFirmwareWithinTheCallersBuffer)
{
    const Controls controls;
    QxTesting::ScopedEnvironment environment;
    const std::string longText(400, 'v');
    const struct {
        std::optional<std::string> firmware;
        std::string answer;
    } cases[] = {
        {std::nullopt, SwoDataClientTesting::kDefaultFirmware},
        {"firmware 2.3.0.1", "firmware 2.3.0.1"},
        {"", ""},
        // Cut to the 255 characters before the terminator.
        {longText, std::string(kSwoFirmwareVersionSize - 1, 'v')},
    };
    SwoDataClient* client = controls.Create();
    ASSERT_NE(client, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware.value_or("(unset)").substr(0, 20));
        if (c.firmware) {
            environment.Set("SWO_DATACLIENT_FIRMWARE", *c.firmware);
        } else {
            environment.Unset("SWO_DATACLIENT_FIRMWARE");
        }
        // A guard byte behind the caller's buffer must stay.
        char buffer[kSwoFirmwareVersionSize + 1];
        std::memset(buffer, '#', sizeof buffer);
        client->GetFirmwareVersion("pylnxx_ecom", 3, buffer);
        EXPECT_EQ(std::string(buffer), c.answer);
        EXPECT_EQ(buffer[kSwoFirmwareVersionSize], '#');
    }
    EXPECT_EQ(controls.LastRequest(), "pylnxx_ecom 3");
    client->GetFirmwareVersion(nullptr, -1, nullptr);
    EXPECT_EQ(controls.LastRequest(), " -1") << "a null driver asks for the empty one";
    controls.Destroy(client);
    controls.Destroy(nullptr);
}

TEST(SwoDataClientWithoutCreate, LacksOnlyCreateDataClient)
{
    const Platform::LibraryHandle library = Platform::OpenLibrary(QX_SWO_DATACLIENT_WITHOUT_CREATE_FILE);
    ASSERT_NE(library, nullptr) << Platform::LastLibraryErrorText();
    EXPECT_EQ(Platform::FindSymbol(library, kCreateSwoDataClient), nullptr);
    EXPECT_NE(Platform::FindSymbol(library, kDestroySwoDataClient), nullptr);
    EXPECT_NE(Platform::FindSymbol(library, "SwoDataClientTest_LastRequest"), nullptr);
    Platform::CloseLibrary(library);
}

}  // namespace
