// How the routes into the on-chip buffers are made: the texts of a missing
// device, of a target the device cannot make, of a target of another class
// and of a CPU that is not the route's, and the decoder information of every
// route made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "corvane2_test_device.h"
#include "trace_route_cortexa15_tbr.h"
#include "trace_route_mipi_stm_tbr.h"
#include "trace_route_q5_etb.h"

namespace EvxTrace {
namespace Corvane2 {
namespace {

using Testing::MakeDevice;

// The device's own targets, but for one component whose target is a bare
// marker and one that the device cannot make.
class SwappingDevice_t : public Corvane2Device_t {
public:
    using Corvane2Device_t::Corvane2Device_t;

    // The name is compared exactly, the marker first. With both strings empty the call goes
    // straight to the device, so a row that tests only a wrong CPU name runs on the ordinary
    // targets.
    TargetBase_t* CreateTarget(const std::string& componentName, std::string& error) override
    {
        if (!marker.empty() && componentName == marker) {
            // This is a real object and not null, so the route has to notice the wrong class by
            // itself, which leads to the "was not a" texts. The null returned below leads to the
            // text set here by the device instead.
            return new TargetBase_t(this, componentName);
        }
        if (!refused.empty() && componentName == refused) {
            error = "No target for " + componentName;
            return nullptr;
        }
        return Corvane2Device_t::CreateTarget(componentName, error);
    }

    // Both names are read at each CreateTarget call, so they have to be set before the route is
    // constructed. An empty string switches the swap off.
    std::string marker;
    std::string refused;
};

using Factory = TraceRoutePlatform_t* (*)(Corvane2Device_t*, const std::string&, std::string&);

// Gives the Construct of every route one signature with the base class as its result, so that its
// address fits Factory and can stand in a table.
template <typename Route>
TraceRoutePlatform_t* Make(Corvane2Device_t* device, const std::string& cpu, std::string& error)
{
    return Route::Construct(device, cpu, error);
}

// A row fills in at most one of marker and refused. Where both are empty, the CPU name itself is
// what the route must reject, such as Arm7a15_0 given to the Q5 route.
struct ConstructionCase {
    const char* route;
    Factory construct;
    const char* cpu;
    const char* marker;
    const char* refused;
    const char* error;
};

constexpr Factory kQ5 = &Make<TraceRouteQ5Etb_t>;
constexpr Factory kA15 = &Make<TraceRouteCortexA15Tbr_t>;
constexpr Factory kStm = &Make<TraceRouteMipiStmTbr_t>;

// The texts are compared character by character, down to the two spaces in "returned  was not a
// XETB", so new wording in a route has to be repeated here.
const ConstructionCase kConstructionCases[] = {
    {"Q5", kQ5, "Q5_0", "Q5_0", "", "Internal Error: target object returned for Q5_0 was not a Q5"},
    {"Q5", kQ5, "Q5_0", "PLL", "", "Internal Error: target object returned was not an export clock"},
    {"Q5", kQ5, "Q5_0", "Q5_QXETB_0", "", "Internal Error: target object returned  was not a XETB"},
    {"Q5", kQ5, "Q5_0", "", "Q5_0", "No target for Q5_0"},
    {"Q5", kQ5, "Q5_0", "", "PLL", "No target for PLL"},
    {"Q5", kQ5, "Q5_0", "", "Q5_QXETB_0", "No target for Q5_QXETB_0"},
    {"Q5", kQ5, "Arm7a15_0", "", "", "Internal Error: target object returned for Arm7a15_0 was not a Q5"},
    {"Q5", kQ5, "Nobody", "", "", "Internal error : Component ID could not be found in Target Detail"},
    {"A15", kA15, "Arm7a15_0", "Arm7a15_0", "", "Internal Error: target object returned for Arm7a15_0 was not an a15"},
    {"A15", kA15, "Arm7a15_0", "ArmCstf_0", "", "Internal Error: target object returned was not a trace funnel"},
    {"A15", kA15, "Arm7a15_0", "ArmAtbRep_0", "",
     "Internal Error: target object returned was not a trace replicator"},
    {"A15", kA15, "Arm7a15_0", "ArmTbr_0", "", "Internal Error: target object returned  was not a TBR"},
    {"A15", kA15, "Arm7a15_0", "", "ArmCstf_0", "No target for ArmCstf_0"},
    {"A15", kA15, "Arm7a15_0", "", "ArmAtbRep_0", "No target for ArmAtbRep_0"},
    {"A15", kA15, "Arm7a15_0", "", "ArmTbr_0", "No target for ArmTbr_0"},
    {"A15", kA15, "Q5_0", "", "", "Internal Error: target object returned for Q5_0 was not an a15"},
    {"STM", kStm, "SystemStm", "SystemStm", "",
     "Internal Error: target object returned for SystemStm was not a MIPI STM"},
    {"STM", kStm, "SystemStm", "DebugSSTbr", "", "Internal Error: target object returned  was not a TBR"},
    {"STM", kStm, "SystemStm", "", "DebugSSTbr", "No target for DebugSSTbr"},
    {"STM", kStm, "ArmStm_0", "", "",
     "Internal Error: Could not find appropriate component for ArmStm_0 in the corvane2 database"},
    {"STM", kStm, "Nobody", "", "",
     "Internal Error: Could not find appropriate component for Nobody in the corvane2 database"},
};

TEST(EtbRouteConstruction, EachMissingOrWrongTargetIsNamedAndGivesNoRoute)
{
    for (const ConstructionCase& testCase : kConstructionCases) {
        // A device of its own for each row keeps targets swapped for one row away from the next.
        auto device = MakeDevice<SwappingDevice_t>(kVariant8D4ADeviceId);
        device->marker = testCase.marker;
        device->refused = testCase.refused;
        std::string error;
        // The pointer frees a route that is made against expectation. It is declared after the
        // device and so is destroyed before it.
        const std::unique_ptr<TraceRoutePlatform_t> route(testCase.construct(device.get(), testCase.cpu, error));
        EXPECT_EQ(route, nullptr) << testCase.route << " " << testCase.cpu;
        EXPECT_EQ(error, testCase.error) << testCase.route << " " << testCase.cpu;
    }
    for (const Factory construct : {kQ5, kA15, kStm}) {
        // A new string for each factory shows that each one writes the text itself and does not
        // inherit it from the one before.
        std::string error;
        // The A15 and STM routes get a Q5 name too, yet report the device: the null check comes
        // before any look at the CPU.
        EXPECT_EQ(construct(nullptr, "Q5_0", error), nullptr);
        EXPECT_EQ(error, "NULL device");
    }
}

TEST(EtbRouteConstruction, EveryRouteMadeNamesItsDecoder)
{
    const struct {
        Factory construct;
        const char* cpu;
        int32_t dataType;
        int32_t dataFormat;
        const char* decoder;
    } cases[] = {
        {kQ5, "Q5_7", 4, 1, "DspStreamDecoder"},
        {kA15, "Arm7a15_3", 6, 2, "CoresightDecoder"},
        {kStm, "SystemStm", 1, 2, "SysStreamDecoder"},
    };
    for (const auto& testCase : cases) {
        auto device = MakeDevice(kVariant8D4ADeviceId);
        std::string error;
        const std::unique_ptr<TraceRoutePlatform_t> route(testCase.construct(device.get(), testCase.cpu, error));
        ASSERT_NE(route, nullptr) << error;
        // None of the expected numbers is 0, so an output that the route leaves unwritten fails
        // the comparison.
        int32_t dataType = 0;
        int32_t dataFormat = 0;
        std::string decoder;
        EXPECT_TRUE(route->GetDspStreamDecoderInfo(dataType, dataFormat, decoder, error)) << error;
        EXPECT_EQ(dataType, testCase.dataType);
        EXPECT_EQ(dataFormat, testCase.dataFormat);
        EXPECT_EQ(decoder, testCase.decoder);
        // The receiver type is "ETB" for the routes into a TBR as well.
        EXPECT_EQ(route->GetReceiverType(), "ETB");
    }
}

}  // namespace
}  // namespace Corvane2
}  // namespace EvxTrace
