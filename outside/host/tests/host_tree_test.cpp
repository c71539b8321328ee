// The host's installation tree over build/bin: the web trace service is the
// one real file in it, everything else links into build/bin, and a test tree
// replaces and leaves out what its test asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kBin = QX_BIN_DIR;
const fs::path kTree = QX_HOST_INSTALL_DIR;
const fs::path kTestTree = QX_TEST_HOST_TREE;
const fs::path kAnalysis = "wkb_base/probe/analysis/bin";

// Where a link of the tree leads, as the system resolves it; the link's own
// text must be relative, so that the tree moves with the build.
fs::path Resolved(const fs::path& link)
{
    EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_TRUE(fs::read_symlink(link).is_relative()) << link;
    return fs::canonical(link);
}

// Where a link to a module that is not built yet points.
fs::path Pointed(const fs::path& link)
{
    EXPECT_TRUE(fs::is_symlink(link)) << link;
    return (link.parent_path() / fs::read_symlink(link)).lexically_normal();
}

TEST(HostTree, CarriesTheServiceAndLinksEverythingElseIntoTheBuild)
{
    const fs::path service = kTree / kAnalysis / "WebScope.so";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(service)));
    EXPECT_EQ(Resolved(kBin / "WebScope.so"), fs::canonical(service));

    for (const char* name : {"qx_logsink.so", "EmuTgtLink.so", "lumen.so", "EVXProperties.so", "qx_web_host",
                             "pathinfo.ini", "trace_server_config.xml", "property_db", "targets"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Resolved(kTree / kAnalysis / name), fs::canonical(kBin / name));
    }
    EXPECT_EQ(Resolved(kTree / "wkb_base/probe/analysis/xmldb/evx_config"), fs::canonical(kBin / "property_db"));
    EXPECT_EQ(Resolved(kTree / "wkb_base/DbgCore/bin/qx_objread.so"), fs::canonical(kBin / "qx_objread.so"));
    EXPECT_EQ(Pointed(kTree / "wkb_base/probe/tpi/capstone_disasm_bridge.so"), kBin / "capstone_disasm_bridge.so");
}

TEST(HostTree, ATestTreeReplacesAndLeavesOutWhatItNames)
{
    EXPECT_EQ(Resolved(kTestTree / kAnalysis / "EmuTgtLink.so"),
              fs::canonical(fs::path(QX_TESTBIN_DIR) / "emutgtlink_without_factory/EmuTgtLink.so"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(kTestTree / kAnalysis / "qx_logsink.so")));
    EXPECT_EQ(Resolved(kTestTree / kAnalysis / "WebScope.so"), fs::canonical(kTree / kAnalysis / "WebScope.so"));
    EXPECT_EQ(Resolved(kTestTree / kAnalysis / "lumen.so"), fs::canonical(kBin / "lumen.so"));
}

}  // namespace
