/*
 * Programs, releases and describes the VELL5 watch-point through single register writes. An enable
 * finds the data-function property in the job tree and derives its kind, and ConfigureOCPWP turns
 * the settings below it into register words. The match and mask words of the four filters are
 * gathered before the first is written, so an unreadable filter setting stops the sequence with
 * those registers unchanged. configuration_ shadows the configuration register across calls: its
 * top bits say "being programmed" at the start and "running" in the last write.
 * InitFromPropertyDatabase must come first, because it sets the page and the register offsets.
 */
#include "ocp_operation_vell5.h"

#include <iterator>
#include <utility>

#include "device_config_manager.h"
#include "evx_job_manager_interface.h"
#include "property_tree_helpers.h"
#include "trace_property_value.h"

namespace TargetOperations {

namespace {

constexpr std::uint32_t kFunctionKind1 = 0x800F0002;
constexpr std::uint32_t kFunctionKind2 = 0x800F0003;
constexpr std::uint32_t kFilterGroup = 0x80030000;
constexpr std::uint32_t kModeGroup = 0x80030003;
constexpr std::uint32_t kModeChoice = 0x80040420;
// This base and the three after it each head eight consecutive identifiers, one for each value 0
// to 7: a qualifier setting of 3 is the presence of 0x80040603.
constexpr std::uint32_t kQualifierSetting = 0x80040600;
constexpr std::uint32_t kQualifierMask = 0x80040700;
constexpr std::uint32_t kMCmdSetting = 0x80040800;
constexpr std::uint32_t kMCmdMask = 0x80040900;
constexpr std::uint32_t kSelectGroup = 0x80055000;
constexpr std::uint32_t kSelectBase = 0x80050000;
constexpr std::uint32_t kCompressionBit = 0x800A0000;
constexpr std::uint32_t kNoChoice = 0x80000000;
// Bits 29-31 at 001 and the rest 0, so a release also drops the probe select and bit 7 that an
// enable put into the shadow.
constexpr std::uint32_t kReleasedConfiguration = 0x20000000;
constexpr std::uint32_t kNoMasterId = 0xFFFFFFFF;
// The pairs take eight bytes each from 0x30 and end at 0x4F; the channel filter register follows
// at 0x50, so a larger count would write over it.
constexpr std::uint32_t kFilters = 4;

// The flag filters: the mask's identifier (the setting's is the next one),
// the bit both words take and what a failed read reports.
struct FlagFilter {
    std::uint32_t id;
    std::uint32_t bit;
    const char* text;
    const char* message;
};
constexpr FlagFilter kFlagFilters[] = {
    {0x80040D00, 4, "Failed to get secure value", "OCPOperationVELL5: Error 2 in ConfigureOCPWP() - %s"},
    {0x80040C00, 5, "Failed to get supervisor value", "OCPOperationVELL5: Error 3 in ConfigureOCPWP() - %s"},
    {0x80040B00, 6, "Failed to get endianess value", "OCPOperationVELL5: Error 4 in ConfigureOCPWP() - %s"},
    {0x80040A00, 7, "Failed to get cachable value", "OCPOperationVELL5: Error 5 in ConfigureOCPWP() - %s"}};

// Indexed by the select number, so the select count must not exceed this array. Eight selects of
// four bits also fill the 32-bit select word exactly.
constexpr const char* kSelectKeys[OCPOperationVELL5::kRequestInfoSelects] = {
    "MReqInfo_Sel_0", "MReqInfo_Sel_1", "MReqInfo_Sel_2", "MReqInfo_Sel_3",
    "MReqInfo_Sel_4", "MReqInfo_Sel_5", "MReqInfo_Sel_6", "MReqInfo_Sel_7"};
constexpr const char* kProbeKey = "OCPWP_Probe_ID";

struct RegisterName {
    std::uint32_t offset;
    const char* name;
};
constexpr RegisterName kRegisterNames[] = {
    {0x24, "OCP WP Configuration Reg"},       {0x28, "OCP WP Address Reg 0"},
    {0x2C, "OCP WP Address Reg 1"},           {0x30, "OCP WP Master-ID Match Reg 0"},
    {0x34, "OCP WP Master-ID Mask Reg 0"},    {0x38, "OCP WP Master-ID Match Reg 1"},
    {0x3C, "OCP WP Master-ID Mask Reg 1"},    {0x40, "OCP WP Master-ID Match Reg 2"},
    {0x44, "OCP WP Master-ID Mask Reg 2"},    {0x48, "OCP WP Master-ID Match Reg 3"},
    {0x4C, "OCP WP Master-ID Mask Reg 3"},    {0x50, "OCP WP Channel Filter Reg"},
    {0x54, "OCP WP MReqInfo Select Reg 0"},   {0x5C, "OCP WP Compression Cntrl Reg"},
    {0x60, "OCP WP Triggering Ctrl Reg"},     {0x64, "OCP WP Event Enable Reg"},
    {0x68, "OCP WP Sampling Window Reg"},     {0xFB0, "OCP Unlock Reg"}};

bool StoreNumber(OCPOperationVELL5& operation, Qx::Kel::Trace::CDeviceConfigManager* manager, const char* key,
                 std::uint32_t number)
{
    TracePropertyValue value;
    value.kind = TracePropertyValue::kNumber;
    value.number = number;
    return operation.SetDeviceConfigValue(manager, key, &value);
}

}  // namespace

OCPOperationVELL5::OCPOperationVELL5() = default;

IOperation* OCPOperationVELL5::Clone()
{
    return MakeOrNull<OCPOperationVELL5>(*this);
}

void OCPOperationVELL5::InitFromPropertyDatabase(std::int32_t database)
{
    OCPOperation::InitFromPropertyDatabase(database);
    // Set after the base's set-up so that these values stand. The inherited default offsets 0x44,
    // 0x48 and 0x4C are master-id filter registers on this module: with them the triggering
    // control would land in mask register 2.
    page_ = 1;
    triggerControlOffset_ = 0x60;
    eventEnableOffset_ = 0x64;
    samplingWindowOffset_ = 0x68;
    compressionControlOffset_ = 0x5C;
}

bool OCPOperationVELL5::Program(bool enable, IProperty* root, std::string& error)
{
    // A disable needs neither the tree nor the data-function property, and it leaves the caller's
    // error text as it was.
    if (!enable) {
        return ReleaseDataOCP();
    }
    error.clear();
    TakeRoot(root);
    // The given tree has already replaced the old one here. This return and the next one come
    // before the register log is opened, so there is nothing to close, and the error stays empty.
    if (jobManager_ == nullptr || rootProperty_ == nullptr) {
        return false;
    }
    IProperty* function = FindById(rootProperty_, kDataFunction);
    if (function == nullptr) {
        return false;
    }
    OpenRegisterLog(kSectionName, false);
    functionKind_ = 0;
    // The first kind wins when both identifiers are present. With neither, the kind is 0 and the
    // module is still programmed, without channel filter or event inputs.
    const std::uint32_t kind = IsPresent(function, kFunctionKind1) ? 1 : IsPresent(function, kFunctionKind2) ? 2 : 0;
    std::string failure;
    const bool configured = ConfigureOCPWP(function, failure, kind);
    if (configured) {
        dataEnabled_ = true;
    }
    // The kind is kept after a failed configuration too. For kind 0 the 0 set before the sequence
    // stays.
    if (kind != 0) {
        functionKind_ = kind;
    }
    if (!configured) {
        LogOcpFailure("OCPOperation: Enable OCP operation failed - %s", failure);
        // The text is passed on only for a failure. ConfigureOCPWP can succeed and still leave a
        // text, when the device configuration was not saved; that one is logged there and does not
        // reach the caller.
        error = failure;
        CloseEnableLog(kSectionName);
        return false;
    }
    jobManager_->NotifyCpu();
    CloseEnableLog(kSectionName);
    return true;
}

bool OCPOperationVELL5::IsEnabled(std::uint32_t moduleCode)
{
    return moduleCode == kDataFunction && dataEnabled_;
}

std::uint32_t OCPOperationVELL5::GetFirstMasterId()
{
    return active_ ? GetMasterId(functionKind_) : kNoMasterId;
}

std::string OCPOperationVELL5::GetRegisterName(std::uint32_t address)
{
    // This register lies outside the block, so it is compared as an absolute address before the
    // offsets from the base are tried.
    if (address == kClockEnableAddress) {
        return "OCP_WP Clock Enable Reg";
    }
    for (const RegisterName& entry : kRegisterNames) {
        // The subtraction is unsigned: an address below the base wraps to a large offset, which
        // matches no entry unless the distance itself wraps onto one.
        if (address - baseAddress_ == entry.offset) {
            return entry.name;
        }
    }
    return "Unknown register";
}

bool OCPOperationVELL5::ReleaseDataOCP()
{
    BeginDisableLog(kSectionName);
    std::string error;
    bool released = true;
    // Clearing a match word also clears its bit 31, which an enable sets for each filter in use.
    // The mask words keep their values. The first failed write ends the loop and skips the
    // configuration write.
    for (std::uint32_t filter = 0; filter < kFilters && released; ++filter) {
        released = WriteAt(0x30 + 8 * filter, 0, "OCPOperationVELL5: Error 0 in ReleaseDataOCP() - %s", error);
    }
    if (released) {
        configuration_ = kReleasedConfiguration;
        released = WriteAt(kConfigurationOffset, configuration_, "OCPOperation: Error 1 in ReleaseDataOCP() - %s",
                           error);
    }
    // After a failed write the function still counts as enabled. The error text is local, so the
    // caller learns of the failure only through the result.
    if (released) {
        dataEnabled_ = false;
    }
    CloseDisableLog(kSectionName);
    return released;
}

std::uint32_t OCPOperationVELL5::GetCompressionControl(IProperty* tree)
{
    std::uint32_t control = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        // Identifiers 0x800A0000 and 0x800A0003 true give 0x9; absent or false ones leave their
        // bit 0.
        control |= GetBooleanById(tree, kCompressionBit + bit) ? 1u << bit : 0;
    }
    return control;
}

bool OCPOperationVELL5::ConfigureOCPWP(IProperty* function, std::string& error, std::uint32_t kind)
{
    if (function == nullptr) {
        return false;
    }
    // The clock is switched on first and the block unlocked next, before the module's other
    // registers are written. The clock register takes an absolute address, the unlock register an
    // offset from the base.
    if (!WriteAbsolute(kClockEnableAddress, 1, "OCPOperation: Enable OCP-WP Clock failed in ConfigureOCPWP() - %s",
                       error) ||
        !WriteAt(kUnlockOffset, kUnlockKey, "OCPOperation: Unlock STM failed in ConfigureOCPWP() - %s", error)) {
        return false;
    }
    // Only the probe select and the state bits are replaced; the other bits of the shadow stay.
    // After a release, probe 3 gives 0x60000003. A failure further down leaves the register in
    // this programming state.
    configuration_ = Programming((configuration_ & ~7u) | GetProbeSelect(function));
    if (!WriteAt(kConfigurationOffset, configuration_, "OCPOperationVELL5: Error 0 in ConfigureOCPWP() - %s",
                 error)) {
        return false;
    }

    std::uint32_t match[kFilters] = {};
    std::uint32_t mask[kFilters] = {};
    for (std::uint32_t filter = 0; filter < kFilters; ++filter) {
        std::uint32_t setting = 0;
        std::uint32_t settingMask = 0;
        // A filter without a choice keeps match and mask at 0. Both are still written below, which
        // removes what an earlier enable left there.
        if (!GetMasterIdFilter(function, setting, settingMask, kFilterGroup + filter)) {
            continue;
        }
        // Master-id bits 0-7 at 22-29, bits 8-9 at 0-1.
        match[filter] = ((setting & 0xFF) << 22) | ((setting >> 8) & 3);
        mask[filter] = ((settingMask & 0xFF) << 22) | ((settingMask >> 8) & 3);
        // setting and settingMask are reused for each field, so the master id must already be
        // packed. The result can be ignored: it is false only for a null tree, and function was
        // checked at the top.
        GetQualifierFilter(function, filter, setting, settingMask);
        match[filter] |= setting << 8;
        mask[filter] |= settingMask << 8;
        if (!GetMCmdFilter(function, filter, setting, settingMask)) {
            error = "Failed to get MCMD setting/mask value";
            LogOcpFailure("OCPOperationVELL5: Error 1 in ConfigureOCPWP() - %s", error);
            return false;
        }
        match[filter] |= setting << 28;
        mask[filter] |= settingMask << 28;
        for (const FlagFilter& flag : kFlagFilters) {
            if (!GetFlagFilter(function, filter, flag.id, setting, settingMask)) {
                error = flag.text;
                LogOcpFailure(flag.message, error);
                return false;
            }
            match[filter] |= setting << flag.bit;
            mask[filter] |= settingMask << flag.bit;
        }
        // Bits 2 and 3 are set in the mask of each filter in use, while no setting reaches them in
        // the match word, where they stay 0.
        mask[filter] |= 0xC;
        match[filter] |= 0x80000000;
    }
    for (std::uint32_t filter = 0; filter < kFilters; ++filter) {
        if (!WriteAt(0x30 + 8 * filter, match[filter], "OCPOperationVELL5: Error 6 in ConfigureOCPWP() - %s",
                     error) ||
            !WriteAt(0x34 + 8 * filter, mask[filter], "OCPOperationVELL5: Error 7 in ConfigureOCPWP() - %s", error)) {
            return false;
        }
    }

    std::uint32_t selects = 0;
    for (std::uint32_t select = 0; select < mreqInfoSelectCount_; ++select) {
        std::uint32_t value = 0;
        if (!GetMReqInfoSelect(function, select, value)) {
            error = "Failed to get MRegInfo select value";
            LogOcpFailure("OCPOperationVELL5: Error 8 in ConfigureOCPWP() - %s", error);
            return false;
        }
        // Select j takes the four bits from 4 * j: values 3 and 5 for selects 0 and 1 give 0x53. A
        // value above 15 would spill into the next select.
        selects |= value << (4 * select);
    }
    // This must follow the probe select's entry into configuration_, since the record takes the
    // probe from there.
    if (!SaveDeviceConfig(selects)) {
        // The module runs without the decoder's record of its selects.
        error = "Failed to save device config data";
        LogOcpFailure("OCPOperationVELL5: Error 9 in ConfigureOCPWP() - %s", error);
    }
    if (!WriteAt(0x54, selects, "OCPOperationVELL5: Error 10 in ConfigureOCPWP() - %s", error)) {
        return false;
    }
    triggerControl_ = GetTriggerControl(function);
    if (!WriteAt(triggerControlOffset_, triggerControl_, "OCPOperationVELL5: Error 12 in ConfigureOCPWP() - %s",
                 error)) {
        return false;
    }
    // A missing address is written as 0, because GetAddressPair keeps the value it is given.
    // OrderAddresses gets no trigger type as an argument and relies on the object's state, so the
    // trigger control is worked out before it.
    std::uint32_t addresses[2] = {0, 0};
    GetAddressPair(function, addresses);
    OrderAddresses(addresses);
    constexpr const char* kAddressFailure = "OCPOperationVELL5: Error 13 in ConfigureOCPWP() - %s";
    // The writes run left to right and stop at the first failure. Bit 14 of the compression
    // control is set whatever the tree says, so settings of 0x9 are written as 0x4009. Without
    // kind 1 the channel filter gets all ones.
    if (!WriteAt(0x28, addresses[0], kAddressFailure, error) || !WriteAt(0x2C, addresses[1], kAddressFailure, error) ||
        !WriteAt(compressionControlOffset_, GetCompressionControl(function) | 0x4000,
                 "OCPOperation: Error 15 in ConfigureOCPWP() - %s", error) ||
        !WriteAt(0x50, kind == 1 ? GetChannelFilter(function) : 0xFFFFFFFF,
                 "OCPOperation: Error 14 in ConfigureOCPWP() - %s", error)) {
        return false;
    }
    // Only kind 2 writes these two registers; for the other kinds they keep their contents.
    if (kind == 2 && (!WriteAt(eventEnableOffset_, GetEventEdges(function),
                               "OCPOperationVELL5: Error 16 in ConfigureOCPWP() - %s", error) ||
                      !WriteAt(samplingWindowOffset_, GetSamplingWindow(function),
                               "OCPOperationVELL5: Error 17 in ConfigureOCPWP() - %s", error))) {
        return false;
    }
    // Running replaces the programming state in bits 29-31, so 0x60000003 becomes 0x80000083. This
    // comes last, after the filters, triggers and addresses are in place.
    configuration_ = Running(configuration_ | 0x80);
    if (!WriteAt(kConfigurationOffset, configuration_, "OCPOperation: Error in 18 ConfigureOCPWP() - %s", error)) {
        return false;
    }
    dataEnabled_ = true;
    return true;
}

bool OCPOperationVELL5::GetMasterIdFilter(IProperty* tree, std::uint32_t& setting, std::uint32_t& mask,
                                          std::uint32_t group)
{
    setting = mask = 0;
    IProperty* filter = FindById(tree, group);
    const std::uint32_t code = filter != nullptr ? GetChoiceCode(filter) : kNoChoice;
    if (code == kNoChoice) {
        return false;
    }
    // The low 16 bits hold the low bytes of setting and mask, bits 16-19 their two upper bits
    // each. Code 0x00051234 gives setting 0x134 and mask 0x112; the setting is then packed into
    // the match word as 0x0D000001.
    setting = (code & 0xFF) | (((code >> 16) & 3) << 8);
    mask = ((code >> 8) & 0xFF) | (((code >> 18) & 3) << 8);
    return true;
}

// With several identifiers present the lowest index wins. The caller picks a value for none, which
// may equal a real index, so the two cases then look the same.
std::uint32_t OCPOperationVELL5::FirstPresent(IProperty* filter, std::uint32_t base, std::uint32_t count,
                                              std::uint32_t none)
{
    for (std::uint32_t index = 0; index < count; ++index) {
        if (IsPresent(filter, base + index)) {
            return index;
        }
    }
    return none;
}

bool OCPOperationVELL5::GetFilterChoices(IProperty* tree, std::uint32_t filter, std::uint32_t settingBase,
                                         std::uint32_t maskBase, std::uint32_t& setting, std::uint32_t& mask)
{
    if (tree == nullptr) {
        return false;
    }
    setting = 0;
    mask = 7;
    IProperty* group = FindById(tree, kFilterGroup + filter);
    if (group == nullptr) {
        return true;
    }
    setting = FirstPresent(group, settingBase, 8, 0);
    // The last identifier is tested first, so 7 wins over a lower mask: choices 2 and 7 together
    // give 7, choice 2 alone gives 2.
    mask = IsPresent(group, maskBase + 7) ? 7 : FirstPresent(group, maskBase, 7, 7);
    return true;
}

bool OCPOperationVELL5::GetQualifierFilter(IProperty* tree, std::uint32_t filter, std::uint32_t& setting,
                                           std::uint32_t& mask)
{
    return GetFilterChoices(tree, filter, kQualifierSetting, kQualifierMask, setting, mask);
}

bool OCPOperationVELL5::GetMCmdFilter(IProperty* tree, std::uint32_t filter, std::uint32_t& setting,
                                      std::uint32_t& mask)
{
    return GetFilterChoices(tree, filter, kMCmdSetting, kMCmdMask, setting, mask);
}

bool OCPOperationVELL5::GetFlagFilter(IProperty* tree, std::uint32_t filter, std::uint32_t flag,
                                      std::uint32_t& setting, std::uint32_t& mask)
{
    if (tree == nullptr) {
        return false;
    }
    setting = mask = 0;
    IProperty* group = FindById(tree, kFilterGroup + filter);
    if (group == nullptr) {
        return true;
    }
    // The mask counts only with a true setting. With the setting false or absent both stay 0, even
    // if the mask's own flag is true.
    if (GetBooleanById(group, flag + 1)) {
        setting = 1;
        mask = GetBooleanById(group, flag) ? 1 : 0;
    }
    return true;
}

bool OCPOperationVELL5::GetMReqInfoSelect(IProperty* tree, std::uint32_t select, std::uint32_t& value)
{
    value = 0;
    IProperty* group = FindById(tree, kSelectGroup);
    if (group == nullptr) {
        return false;
    }
    const auto children = EvxTrace::SubPropertiesOf(*group);
    std::int32_t id = 0;
    // Selects are matched by position among the children, not by identifier, so their order in the
    // tree matters. With fewer children than selects the read fails and ends the whole
    // configuration.
    if (children.size() <= select || !EvxTrace::GetPropertyId(children[select].get(), id)) {
        return false;
    }
    // The value is the identifier's distance from the base: 0x80050003 gives 3.
    value = static_cast<std::uint32_t>(id) - kSelectBase;
    return true;
}

bool OCPOperationVELL5::GetModeFlags(IProperty* tree, std::uint32_t& first, std::uint32_t& second)
{
    if (tree == nullptr) {
        return false;
    }
    first = 2;
    second = 0;
    IProperty* modes = FindById(tree, kModeGroup);
    if (modes == nullptr) {
        return true;
    }
    constexpr std::pair<std::uint32_t, std::uint32_t> kFlags[] = {{0, 0}, {1, 0}, {0, 1}};
    for (std::uint32_t choice = 0; choice < std::size(kFlags); ++choice) {
        if (IsPresent(modes, kModeChoice + choice)) {
            first = kFlags[choice].first;
            second = kFlags[choice].second;
            break;
        }
    }
    return true;
}

std::uint32_t OCPOperationVELL5::GetChoiceCode(IProperty* property)
{
    if (property == nullptr || property->GetNumSubProperties() == 0) {
        return kNoChoice;
    }
    IProperty* child = EvxTrace::SubPropertiesOf(*property).front().get();
    std::int32_t id = 0;
    if (!EvxTrace::GetPropertyId(child, id)) {
        return kNoChoice;
    }
    // An identifier of 0 marks a level to pass through: the search goes on with that child's own
    // first child, until a nonzero identifier or a property without children ends it. Siblings
    // after the first are not looked at.
    return id != 0 ? static_cast<std::uint32_t>(id) : GetChoiceCode(child);
}

bool OCPOperationVELL5::SaveDeviceConfig(std::uint32_t selects)
{
    Qx::Kel::Trace::CDeviceConfigManager* manager = OpenDeviceConfigManager();
    if (manager == nullptr) {
        return false;
    }
    bool stored = true;
    // The packed word is taken apart again, one item for each select: 0x53 stores 3 under the
    // first key and 5 under the second. The first refused item ends the loop, and nothing is saved
    // then.
    for (std::uint32_t select = 0; select < mreqInfoSelectCount_ && stored; ++select) {
        stored = StoreNumber(*this, manager, kSelectKeys[select], (selects >> (4 * select)) & 15);
    }
    stored = stored && StoreNumber(*this, manager, kProbeKey, configuration_ & 15);
    // The pointer argument selects the inherited overload, which the class brings in with its
    // using-declaration; this is no recursion.
    const bool saved = stored && SaveDeviceConfig(manager);
    // Given back on every path, a refused item too.
    CloseDeviceConfigManager(manager);
    return saved;
}

}  // namespace TargetOperations
