// The session's device configuration managers on a live device over the test
// SoC: the variants' property tables and defaults, the property types, the
// route's attributes read live, and settings saved and written back to the
// route.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TdfFile.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "session_config_manager.h"
#include "supported_device_fixture.h"

namespace {

using namespace SessionTesting;
using EvxTrace::DeviceConfigManager_t;
using EvxTrace::DeviceConfigManagerArm_t;
using EvxTrace::DeviceConfigManagerDsp_t;
using EvxTrace::DeviceConfigManagerMtb_t;
using EvxTrace::DeviceConfigManagerStm_t;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kCpu = "soc/cpu0";

// The calls of the test SoC's routes that start with the prefix, from the
// index on.
std::vector<std::string> CallsFrom(size_t first, const std::string& prefix)
{
    // Keeps what follows the prefix, so "route ArmCore_0/ETB SetTraceAttribute ATBID=7" becomes
    // "ATBID=7". A start index at or past the end of the log gives an empty result.
    std::vector<std::string> calls;
    const std::vector<std::string> all = TestSocTesting::Calls();
    for (size_t index = first; index < all.size(); ++index) {
        // rfind with position 0 can match only at the start of the line, so a prefix found further
        // along does not count.
        if (all[index].rfind(prefix, 0) == 0) {
            calls.push_back(all[index].substr(prefix.size()));
        }
    }
    return calls;
}

class ConfigManagers : public SupportedDevice {
protected:
    void SetUp() override
    {
        SupportedDevice::SetUp();
        device_ = Device();
        ASSERT_NE(device_, nullptr);
    }

    // Builds a manager of the given variant and takes ownership of it. The default arguments name
    // a source and receiver that have a route; tests pass "soc/none" to get a manager without one.
    template <typename Manager>
    std::unique_ptr<Manager> Make(const std::string& cpu = kCpu, const std::string& receiver = "ETB")
    {
        std::string error;
        std::unique_ptr<Manager> manager(Manager::Construct(device_, cpu, receiver, error));
        // EXPECT is used because gtest's fatal assertions need a function that returns void. The
        // failure is recorded with the reason Construct gave.
        EXPECT_NE(manager, nullptr) << error;
        return manager;
    }

    DeviceSupported_t* device_ = nullptr;
};

TEST_F(ConfigManagers, ANullDeviceMakesNoManager)
{
    std::string error;
    EXPECT_EQ(DeviceConfigManagerArm_t::Construct(nullptr, kCpu, "ETB", error), nullptr);
    EXPECT_EQ(error, "Device Configuraton Manager could not be created: Null device pointer");
}

TEST_F(ConfigManagers, EachVariantHasItsPropertiesAndDefaults)
{
    // Without a route every property takes its default.
    auto arm = Make<DeviceConfigManagerArm_t>("soc/none");
    auto dsp = Make<DeviceConfigManagerDsp_t>("soc/none");
    auto mtb = Make<DeviceConfigManagerMtb_t>("soc/none");
    auto stm = Make<DeviceConfigManagerStm_t>("SystemStm");
    DeviceConfigManager_t* managers[] = {arm.get(), dsp.get(), mtb.get(), stm.get()};
    // In the same order as the managers above, since one index walks both arrays.
    const size_t counts[] = {33, 13, 14, 23};
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(managers[index]->Properties().size(), counts[index]) << "variant " << index;
        // Loading live succeeds even without a route. It leaves one setting for each property,
        // which is why the settings and the properties have the same count.
        EXPECT_TRUE(managers[index]->LoadConfigurationLive());
        EXPECT_EQ(managers[index]->Settings().size(), counts[index]);
    }
    // Defaults are kept as text, numbers included, so the comparison is between strings. at()
    // throws for a missing name, so a setting that was lost cannot pass as an empty one.
    const struct {
        DeviceConfigManager_t* manager;
        const char* name;
        const char* value;
    } defaults[] = {
        {arm.get(), "ETMID", "1092416274"},
        {arm.get(), "ETMConfigurationCode", "2368290820"},
        {arm.get(), "Device Clock Frequency", "0.0"},
        {dsp.get(), "Event Bit0", "L1P Stalls:(L1P Miss)"},
        {dsp.get(), "Event Bit3", "CPU Stalls:(CPU Pipeline)"},
        {dsp.get(), "Sync Frequency", "0"},
        {mtb.get(), "TargetIsThumbMode", "1"},
        {stm.get(), "BWT2_m0", "0"},
        {stm.get(), "BWT2_m1", "0"},
    };
    for (const auto& row : defaults) {
        EXPECT_EQ(row.manager->Settings().at(row.name), row.value) << row.name;
    }
    EXPECT_EQ(stm->Properties().at("BWT2_m0"), 67);
    EXPECT_EQ(stm->Properties().at("BWT2_m1"), 67);
    // The Arm variant answers "0" for a name it does not have. The qualified call below runs the
    // base class's own version, which gives "Unknown" even for a name the Arm variant has a
    // default for.
    EXPECT_EQ(arm->GetDefaultValue("NoSuchName"), "0");
    EXPECT_EQ(stm->DeviceConfigManager_t::GetDefaultValue("ETMID"), "Unknown");
    // "SystemStm" gives 23 properties and this source 21. The difference of two matches BWT2_m0
    // and BWT2_m1, so the table depends on the source as well as on the variant.
    EXPECT_EQ(Make<DeviceConfigManagerStm_t>(kCpu)->Properties().size(), 21u) << "a source without a bus monitor";
}

TEST_F(ConfigManagers, LiveSettingsAreTheRoutesAttributes)
{
    // Scripted before the live load, which reads the route's attributes at that moment. Attributes
    // the route has answer "26", and the one named as unknown is missing and falls back to its
    // default.
    TestSocTesting::Script("attribute", "26");
    TestSocTesting::Script("unknownAttribute", "ZEL_Protocol");
    auto dsp = Make<DeviceConfigManagerDsp_t>();
    ASSERT_TRUE(dsp->LoadConfigurationLive());
    EXPECT_EQ(dsp->Settings().at("ATBID"), "26");
    EXPECT_EQ(dsp->Settings().at("ZEL_Protocol"), "0") << "the default of an attribute the route lacks";

    uint32_t cpuId = 0;
    uint32_t revision = 1;
    std::string name;
    ASSERT_TRUE(dsp->GetCpuInfo(&cpuId, &revision, name)) << dsp->GetLastError();
    EvxTrace::CpuInfo_t info;
    std::string error;
    // The device's own answer is the reference: the manager passes on the same id and returns the
    // device's kind as the revision.
    ASSERT_TRUE(device_->GetCpuInfo(kCpu, info, error));
    EXPECT_EQ(cpuId, info.cpuId);
    EXPECT_EQ(revision, info.kind);

    // Set after the manager was made and still seen by it, so the manager asks the device for the
    // path at the call.
    device_->SetProgramFile(kCpu, "/images/cpu0.out");
    std::string program;
    EXPECT_TRUE(dsp->GetProgramFile(program));
    EXPECT_EQ(program, "/images/cpu0.out");
}

TEST_F(ConfigManagers, PropertiesAreTypedByTheAttributesType)
{
    // A number of 99 means the text was not converted and the value was left alone. Type "0" gives
    // 1 only for the text "1". For type "1", -5 becomes 0xFFFFFFFB, while 4294967296 does not fit
    // and is left out. Types "3" and "4" keep the low 32 bits, so 4294967298, which is 2^32 + 2,
    // becomes 2.
    const struct {
        const char* type;
        const char* text;
        uint32_t kind;
        uint32_t number;
    } cases[] = {
        {"0", "1", 5, 1},
        {"0", "true", 5, 0},
        {"1", "-5", 1, 0xFFFFFFFB},
        {"1", "4294967296", 1, 99},
        {"3", "-4294967297", 1, 0xFFFFFFFF},
        {"4", "4294967298", 2, 2},
        {"5", "text", 6, 99},
        {"2", "42", 2, 42},
        {"2", "-1", 2, 99},
        {"9", "7", 2, 7},
        {"2", "abc", 2, 99},
    };
    auto arm = Make<DeviceConfigManagerArm_t>();
    for (const auto& row : cases) {
        // One manager serves all rows, because GetProperty asks the route for the type and the
        // text each time.
        TestSocTesting::Script("attributeType", row.type);
        TestSocTesting::Script("attribute", row.text);
        TracePropertyValue value;
        // A mark that shows whether GetProperty wrote the number at all.
        value.number = 99;
        ASSERT_TRUE(arm->GetProperty("ETMID", value)) << arm->GetLastError();
        EXPECT_EQ(value.text, row.text);
        EXPECT_EQ(value.kind, row.kind) << row.type << " " << row.text;
        EXPECT_EQ(value.number, row.number) << row.type << " " << row.text;
    }
}

TEST_F(ConfigManagers, SettingsOverrideTheDeviceOnlyForNamesItKnows)
{
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_SETTINGS_DIR", folder.Path().string());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(folder / "flags.dcm") << "Trace Mode=true\nATBID=12\n";
    // ATBID is in the settings file but not on the route, so GetProperty refuses it below in spite
    // of its loaded value of 12.
    TestSocTesting::Script("unknownAttribute", "ATBID");
    TestSocTesting::Script("attributeType", "0");
    // The route would answer "1", so getting "true" for Trace Mode shows that the text came from
    // the file. The type still comes from the route.
    TestSocTesting::Script("attribute", "1");

    auto dsp = Make<DeviceConfigManagerDsp_t>();
    ASSERT_TRUE(dsp->LoadConfiguration("flags.dcm", 4)) << dsp->GetLastError();
    TracePropertyValue value;
    ASSERT_TRUE(dsp->GetProperty("Trace Mode", value));
    EXPECT_EQ(value.text, "true");
    EXPECT_EQ(value.number, 0u) << "only \"1\" is true";
    EXPECT_FALSE(dsp->GetProperty("ATBID", value));
    EXPECT_EQ(dsp->GetLastError(), "ATBID not found");
}

TEST_F(ConfigManagers, SavedSettingsAreWrittenBackToTheRouteInNameOrder)
{
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_SETTINGS_DIR", folder.Path().string());
    // Each attribute answers "7", so a single value is expected for every name written back.
    TestSocTesting::Script("attribute", "7");
    auto saved = Make<DeviceConfigManagerDsp_t>();
    ASSERT_TRUE(saved->LoadConfigurationLive());
    ASSERT_TRUE(saved->SaveConfiguration(folder / "capture.dcm", 2)) << saved->GetLastError();

    // Taken after the first manager has loaded and saved, so only the calls of the second manager
    // are looked at.
    const size_t first = TestSocTesting::Calls().size();
    auto loaded = Make<DeviceConfigManagerDsp_t>();
    ASSERT_TRUE(loaded->LoadConfiguration("capture.dcm", 4)) << loaded->GetLastError();
    // Built from the property table in its own order. ElementsAreArray compares position by
    // position, so a missing, extra or reordered write fails.
    std::vector<std::string> expected;
    for (const auto& property : loaded->Properties()) {
        expected.push_back(property.first + "=7");
    }
    EXPECT_THAT(CallsFrom(first, "route ArmCore_0/ETB SetTraceAttribute "), ElementsAreArray(expected));

    // The same file that just loaded is refused when there is no route to write to, and no
    // settings are left behind.
    auto unrouted = Make<DeviceConfigManagerDsp_t>("soc/none");
    EXPECT_FALSE(unrouted->LoadConfiguration("capture.dcm", 4));
    EXPECT_EQ(unrouted->GetLastError(), "Route does not exist");
    EXPECT_THAT(unrouted->Settings(), IsEmpty());

    const std::string tdf = folder / "capture.tdf";
    // The trace file is created first, so the two refusals below are about the type and not about
    // a file that is missing. The last check shows that the same manager does save with type 2.
    TdfFile::Create(tdf.c_str());
    auto mtb = Make<DeviceConfigManagerMtb_t>();
    EXPECT_FALSE(mtb->SaveConfiguration(tdf, 0));
    EXPECT_EQ(mtb->GetLastError(), "Bad configuration type.");
    EXPECT_FALSE(mtb->LoadConfiguration(tdf, 0));
    EXPECT_EQ(mtb->GetLastError(), "Bad configuration type.");
    EXPECT_TRUE(mtb->SaveConfiguration(folder / "mtb.dcm", 2)) << "settings files are fine";
}

}  // namespace
