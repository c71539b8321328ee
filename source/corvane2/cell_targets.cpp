#include "cell_targets.h"

#include "corvane2_device.h"
#include "corvane2_ids.h"

namespace EvxTrace {
namespace Corvane2 {

namespace {

// A set bit k of a filter keeps ids 16k to 16k + 15 from the port: port 0
// (TPIU) passes 0x30 to 0x6F, port 1 (trace buffer router) 0x10 to 0x2F and
// 0x50 to 0x6F. The sinks' id pools (TPIU 48-79, router 16-47) fall within
// them.
// class name, {adapter text ending, device text, counted, own adapter first}, filters of ports 0 and 1
constexpr SocCommon::AtbRepRow_t kAtbRepRow = {
    "EvxTrace::Corvane2::TargetAtbRep_t", {"for ATBREP access", "Internal Error: Null device pointer ", false, false},
    {0x87, 0x99}};

// class name, {adapter text ending, device text, counted, own adapter first}, every port at open
constexpr SocCommon::CsTfRow_t kCsTfRow = {
    "EvxTrace::Corvane2::TargetCsTf_t", {" for CSTF access", "Internal Error: Null device ponter", false, false},
    false};

// class name, {adapter text ending (joined to the access component's name as
// it stands), device text, counted, own adapter first}
constexpr SocCommon::CsCtiRow_t kCsCtiRow = {
    "EvxTrace::Corvane2::TargetCsCti_t", {"for CSCTI access", "Internal Error: Null device pointer ", true, false}};

// {class name, class word, unit flag key}, flush input follows the cross
// trigger, processor id without an adapter
constexpr SocCommon::TbrRow_t kTbrRow = {
    {"EvxTrace::Corvane2::TargetTbr_t", "TargetTbr_t", nullptr}, false, kTbrDefaultProcessorId};

// class name, source attribute, processor family
constexpr SocCommon::TpiuRow_t kTpiuRow = {"EvxTrace::Corvane2::TargetTpiu_t", "ZEL Source", kTpiuFamily};

}  // namespace

TargetAtbRep_t::TargetAtbRep_t(Corvane2Device_t* device, const std::string& name)
    : SocCommon::TargetAtbRep_t(device, name, kAtbRepRow)
{
}

TargetCsTf_t::TargetCsTf_t(Corvane2Device_t* device, const std::string& name)
    : SocCommon::TargetCsTf_t(device, name, kCsTfRow)
{
}

TargetCsCti_t::TargetCsCti_t(Corvane2Device_t* device, const std::string& name)
    : SocCommon::TargetCsCti_t(device, name, kCsCtiRow)
{
}

TargetTbr_t::TargetTbr_t(Corvane2Device_t* device, const std::string& name)
    : SocCommon::TargetTbr_t(device, name, kTbrRow)
{
}

TargetTpiu_t::TargetTpiu_t(Corvane2Device_t* device, const std::string& name)
    : SocCommon::TargetTpiu_t(device, name, kTpiuRow)
{
}

}  // namespace Corvane2
}  // namespace EvxTrace
