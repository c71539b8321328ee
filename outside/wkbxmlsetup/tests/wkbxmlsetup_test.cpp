#include "wkbxmlsetup.h"

#include <gtest/gtest.h>

#include <string>

#include "board_text.h"
#include "platform/held_library.h"
#include "qx_testing/temporary_folder.h"

namespace {

WKBXMLToBoardConfigFileFunction Converter()
{
    static Platform::HeldLibrary library("wkbxmlsetup", "wkbxmlsetup");
    return library.Bind<WKBXMLToBoardConfigFileFunction>("WKBXMLToBoardConfigFile");
}

// The board file reads back, through the probe package's board reader, as
// the settings, families and probe settings of the connection, in order.
TEST(WkbxmlSetup, ConnectionBecomesABoardFile)
{
    QxTesting::TemporaryFolder folder;
    QxTesting::WriteFile(folder / "board.wkbxml",
                         "<?xml version=\"1.0\"?>\n"
                         "<connection>\n"
                         "  <context key=\"BRDK.POD_DRVR\" value=\"pyll_io.so\"/>\n"
                         "  <context key=\"BRDK.POD_VOLTAGE\" value=\"3.3\"/>\n"
                         "  <family number=\"1\" name=\"bypass\" type=\"4\"/>\n"
                         "  <family number=\"2\" name=\"cs_dap\" type=\"7\"/>\n"
                         "  <sim key=\"hardware\" value=\"35\"/>\n"
                         "  <sim key=\"current_na\" value=\"2000000\"/>\n"
                         "</connection>\n");
    QxTesting::WriteFile(folder / "jm_board.dat", "what was there before\n");
    ASSERT_EQ(Converter()(folder / "board.wkbxml", folder / "jm_board.dat"), kWkbxmlConverted);

    const PylBoard::BoardText board = PylBoard::ParseBoardText(QxTesting::ReadFile(folder.Path() / "jm_board.dat"));
    EXPECT_TRUE(board.errors.empty());
    EXPECT_EQ(board.context, (PylBoard::Settings{{"BRDK.POD_DRVR", "pyll_io.so"}, {"BRDK.POD_VOLTAGE", "3.3"}}));
    ASSERT_EQ(board.families.size(), 2u);
    EXPECT_EQ(board.families[0].number, 1u);
    EXPECT_EQ(board.families[0].name, "bypass");
    EXPECT_EQ(board.families[0].type, 4u);
    EXPECT_EQ(board.families[1].name, "cs_dap");
    EXPECT_EQ(board.sim, (PylBoard::Settings{{"hardware", "35"}, {"current_na", "2000000"}}));
}

// Each refusal answers its code, leaves the board file as it was and tells
// why on standard error.
TEST(WkbxmlSetup, RefusalsLeaveTheBoardFileAlone)
{
    struct Case {
        const char* what;
        const char* connection;  // null: no file
        const char* boardFile;
        int32_t result;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", nullptr, "jm_board.dat", kWkbxmlUnreadable, "cannot be read"},
        {"no XML", "[context]\n", "jm_board.dat", kWkbxmlUnreadable, "line 1"},
        {"another root", "<board><context key=\"A\" value=\"1\"/></board>", "jm_board.dat", kWkbxmlOtherRoot,
         "the root is <board>"},
        {"unknown element", "<connection><device name=\"x\"/></connection>", "jm_board.dat", kWkbxmlUnreadable,
         "<device> is no element"},
        {"missing attribute", "<connection><sim key=\"hardware\"/></connection>", "jm_board.dat",
         kWkbxmlUnreadable, "needs the attribute \"value\""},
        {"line end in a value", "<connection><sim key=\"a\" value=\"1&#10;[context]\"/></connection>",
         "jm_board.dat", kWkbxmlUnreadable, "holds a line end"},
        {"family number", "<connection><family number=\"0\" name=\"b\" type=\"4\"/></connection>",
         "jm_board.dat", kWkbxmlUnreadable, "not a decimal number from 1"},
        {"unwritable board", "<connection/>", "missing_folder/jm_board.dat", kWkbxmlUnwritable,
         "cannot be written"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QxTesting::TemporaryFolder folder;
        if (test.connection != nullptr) {
            QxTesting::WriteFile(folder / "board.wkbxml", test.connection);
        }
        QxTesting::WriteFile(folder / "jm_board.dat", "kept\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(Converter()(folder / "board.wkbxml", folder / test.boardFile), test.result);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(test.reason), std::string::npos);
        EXPECT_EQ(QxTesting::ReadFile(folder.Path() / "jm_board.dat"), "kept\n");
    }
}

}  // namespace
