/*
 * Turns a tree of job properties into statistics programmed on the device's performance probes,
 * and takes them down again by job handle. The first operation built with a server fills a list of
 * probes, one per database unit, which all operations share until the last one is destroyed. To
 * enable a job, ProgramJob runs the setup routine of its use case, hands the new handle to the
 * probes and then adjusts the transmitter's window; a failing probe rolls the job back. The other
 * methods mostly read the tree by state word, whose offset from a base often carries an index, and
 * fill filters, counters and probe options from it.
 */
#include "ppf_operation.h"

#include <algorithm>
#include <optional>

#include "chip_id_lookup.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "performance_probe_database.h"
#include "property_tree_helpers.h"
#include "setup_services.h"
#include "systrace_device_config_manager.h"
#include "systrace_usecases.h"
#include "uLogLine.h"
#include "uLogger.h"
#include "xmtr_operation.h"

namespace TargetOperations {

// Filled in unit order, so a probe's place here equals its unit number. FindProbe returns such a
// place and SetProbeOptions takes one, so entries must not move while statistics exist.
std::vector<std::unique_ptr<PerformanceProbe>> g_PerformanceProbes;
// Read when the probe list is filled. When set, SetFilterFromProperties multiplies initiator
// matches by four.
bool g_MasterShift = false;

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

constexpr const char* kSection = "PPF Function";
constexpr std::uint32_t kMemoryPage = 1;
constexpr std::uint32_t kNoMasterId = 0xFFFFFFFF;
constexpr std::uint32_t kTransmitterFunction = 0x8000000F;
// The windows the transmitter's codes stand for, each below its limit; the
// last code means no change.
constexpr std::uint32_t kLongestWindow = 4095;
// The rows must stay in ascending order, because SampleWindowCode takes the first whose limit lies
// above the window. The limits are exclusive: 1022 gives 12, 1023 gives 28.
constexpr struct {
    std::uint32_t below;
    std::uint32_t code;
} kWindowCodes[] = {{1023, 12}, {1791, 28}, {2303, 76}, {3071, 140}};
constexpr std::uint32_t kUnchangedWindowCode = 252;

// State words of the job tree.
constexpr std::uint32_t kUseCaseBase = 0x80010000;
// The offset from this base is the id of the connected probe: 0x80011005 stands for {5, 0}.
constexpr std::uint32_t kSubsystemBase = 0x80011000;
constexpr std::uint32_t kSubsystemLast = 0x80011FFE;
constexpr std::uint32_t kReadOnly = 0x80012001;
constexpr std::uint32_t kWriteOnly = 0x80012002;
constexpr std::uint32_t kLinkRequest = 0x80013001;
constexpr std::uint32_t kLinkResponse = 0x80013002;
constexpr std::uint32_t kInitiatorByType = 0x80014001;
constexpr std::uint32_t kInitiatorByValue = 0x80014002;
constexpr std::uint32_t kInitiatorChoices = 0x80015000;
constexpr std::uint32_t kResponderUnselected = 0x80016000;
constexpr std::uint32_t kResponderByType = 0x80016001;
constexpr std::uint32_t kResponderByValue = 0x80016002;
constexpr std::uint32_t kResponderChoices = 0x80017000;
// Keeps a choice's offset within 0 to 255, so it fits the eight bits of the 0xFF mask it is paired
// with.
constexpr std::uint32_t kChoiceSpan = 0xFF;
constexpr std::uint32_t kFilterValue = 0x8001E000;
constexpr std::uint32_t kInitiatorQualifiers = 0x80020010;
constexpr std::uint32_t kResponderQualifiers = 0x80030010;
constexpr std::uint32_t kQualifierBits = 256;
constexpr std::uint32_t kBurstBins = 0x80040001;
constexpr std::uint32_t kBurstMinimum = 0x80050000;
constexpr std::uint32_t kBurstMaximum = 0x80050001;
constexpr std::uint32_t kLatencyBins = 0x80060001;
constexpr std::uint32_t kLatencyMinimum = 0x80070000;
constexpr std::uint32_t kLatencyMaximum = 0x80070001;
constexpr std::uint32_t kBinCount = 4;
constexpr std::uint32_t kSampleWindow = 0x80080000;
constexpr std::uint32_t kOptionA = 0x80090001;
constexpr std::uint32_t kStatisticFlag = 0x80090002;
constexpr std::uint32_t kOptionB = 0x80090003;
constexpr std::uint32_t kExtValueA = 0x80090010;
constexpr std::uint32_t kExtValueB = 0x80090011;
constexpr std::uint32_t kExtMode0 = 0x800A0001;
constexpr std::uint32_t kWindowLow = 0x800B0000;
constexpr std::uint32_t kWindowHigh = 0x800B0001;
constexpr std::uint32_t kStartOption = 0x800C0001;
constexpr std::uint32_t kFilterGroups = 0x80100000;
constexpr std::uint32_t kSecondFilterGroup = 0x80100001;
constexpr std::uint32_t kAvailability = 0x8010000F;

std::uint32_t g_liveObjects = 0;

// Returns 0 when the property has no id; 0 lies below all the bases above, so such a node matches
// none of the ranges searched.
std::uint32_t StateWordOf(IProperty* property)
{
    std::int32_t id = 0;
    return EvxTrace::GetPropertyId(property, id) ? static_cast<std::uint32_t>(id) : 0;
}

}  // namespace

PPFOperation::PPFOperation(OperationServer* server) : SubOperation(server)
{
    ++g_liveObjects;
    page_ = kMemoryPage;
    // An empty list marks the first operation. One built without a server leaves it empty, so the
    // next one with a server still does the setup; a device without units also leaves it empty and
    // the setup is repeated.
    if (!g_PerformanceProbes.empty() || server == nullptr) {
        return;
    }
    IHostTarget* target = ServerSetupState().systemProfilingTarget;
    // Lives only until the constructor returns, so a probe has to take what it needs from it while
    // being constructed.
    PerformanceProbeDatabase database(target);
    const std::uint32_t units = database.GetNumUnits();
    for (std::uint32_t unit = 0; unit < units; ++unit) {
        g_PerformanceProbes.push_back(std::make_unique<PerformanceProbe>(unit, target, database));
    }
    g_MasterShift = ReadMasterShift();
    OpenedSystraceConfig published(*this);
    // The early return above skips this once probes exist; clearing then would drop the published
    // entries of statistics that are still programmed.
    if (published.Manager() != nullptr && published.Manager()->GetStatisticsUsecases() != nullptr) {
        published.Manager()->GetStatisticsUsecases()->Clear(false);
        published.Save();
    }
}

PPFOperation::PPFOperation(const PPFOperation& other) : SubOperation(other), probeIndex_(other.probeIndex_)
{
    // A copy uses the shared probes and repeats no setup, but it must be counted: otherwise
    // destroying a clone would clear the probes while other operations still use them.
    ++g_liveObjects;
}

PPFOperation::~PPFOperation()
{
    // The probes are shared: the others' statistics still use them.
    if (--g_liveObjects == 0) {
        g_PerformanceProbes.clear();
    }
}

std::uint32_t PPFOperation::LiveCount()
{
    return g_liveObjects;
}

IOperation* PPFOperation::Clone()
{
    return MakeOrNull<PPFOperation>(*this);
}

void PPFOperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    TakeRootFromDatabase(database);
    adapter_ = server_ != nullptr ? ServerSetupState().systemProfilingTarget : nullptr;
    active_ = false;
    // The statistics do not use the address; it is read as every module's.
    baseAddress_ = 0;
    GetLocationFromDatabase("Base Address", &baseAddress_, nullptr);
}

void PPFOperation::ApplyProperties(IProperty* hostTree, IProperty* root)
{
    if (rootProperty_ == nullptr || root == nullptr) {
        return;
    }
    // Both conversions have to succeed, in this order. If either fails, SetRootProperty is not
    // reached and the operation does not adopt the new tree.
    if (!KitCall([&] { ConvertBack(propertyDb_, hostTree, root, nullptr, nullptr); }) ||
        !KitCall([&] { UpdateSubProperties(propertyDb_, root); })) {
        return;
    }
    // The subtraction is unsigned. Without a job manager StateOf gives 0xFFFFFFFF, which becomes
    // id 0x7FFEEFFF, far above 0xFFE, the highest id a subsystem word can carry.
    const ConnectedProbe pair{StateOf(root, "Subsystem Type") - kSubsystemBase, 0};
    const bool available = std::any_of(g_PerformanceProbes.begin(), g_PerformanceProbes.end(),
                                       [&pair](const std::unique_ptr<PerformanceProbe>& probe) {
                                           return probe->CanServe(pair);
                                       });
    // The second filter group carries the flag where the tree has one; kAvailability is only the
    // fallback. With neither, the cast of a null pointer gives null and no flag is set.
    IProperty* offer = FindById(root, kSecondFilterGroup);
    if (offer == nullptr) {
        offer = FindById(root, kAvailability);
    }
    if (auto* property = dynamic_cast<Property*>(offer)) {
        property->SetFlag(available);
    }
    SetRootProperty(root);
}

bool PPFOperation::IsEnabled(std::uint32_t)
{
    return active_;
}

std::uint32_t PPFOperation::GetFirstMasterId()
{
    return active_ ? GetMasterId(probeIndex_) : kNoMasterId;
}

// When disabling, job names the statistic to stop; when enabling, it receives the new handle. The
// setup sees s_nextJobHandle before it is incremented, so a rejected setup uses up no handle,
// whereas a job that fails later on a probe does.
bool PPFOperation::ProgramJob(bool enable, IProperty* root, std::string&, std::int32_t& job)
{
    QX_KEL::LogLineAt(1, uLogger::kMessage, "%s", "PPFOperation: Enter Enable()");
    OpenRegisterLog(kSection, false);
    // Each return after OpenRegisterLog passes through here, so that the log is closed on success
    // and failure alike.
    const auto finish = [this](bool result) {
        CloseEnableLog(kSection);
        return result;
    };
    const std::uint32_t id = static_cast<std::uint32_t>(job);
    if (!enable) {
        // The handle does not tell which probe holds the statistic, so they are asked in turn
        // until one reports success. The published entry is removed only then; an unknown handle
        // changes nothing there and gives false.
        for (const std::unique_ptr<PerformanceProbe>& probe : g_PerformanceProbes) {
            if (probe->Disable(id, page_)) {
                RemoveStatistics(id);
                return finish(true);
            }
        }
        return finish(false);
    }
    // Unsigned, so one comparison covers both ends: 0x80010002 gives use case 2, while a word just
    // below the base wraps to 0xFFFFFFFF and is rejected before it can index kStatisticSetups.
    const std::uint32_t useCase = StateOf(root, "Use Cases") - kUseCaseBase;
    if (useCase >= kStatisticCount) {
        QX_KEL::LogLineAt(1, uLogger::kError, "%s", "PPFOperation: Error in Enable() - Invalid Use Case Index.");
        return finish(false);
    }
    if (!(this->*kStatisticSetups[useCase])(GetSubsystemIndex(), s_nextJobHandle)) {
        return finish(false);
    }
    QX_KEL::LogLineAt(1, uLogger::kMessage, "%s", "PPFOperation: Passed configuration");
    const std::uint32_t handle = s_nextJobHandle++;
    job = static_cast<std::int32_t>(handle);
    RegisterLog* log = registerLog_.IsOpen() ? &registerLog_ : nullptr;
    for (std::size_t p = 0; p < g_PerformanceProbes.size(); ++p) {
        if (!g_PerformanceProbes[p]->Enable(handle, page_, log)) {
            UndoProgramming(handle, p);
            return finish(false);
        }
    }
    // Runs only after all probes accepted the job, so a job that is rolled back does not touch the
    // transmitter.
    ProgramSampleWindow();
    try {
        if (const Held<JobManagerInterface> refresh{
                CreateJobManagerInterface(ServerSetupState().systemProfilingTarget, false)}) {
            refresh->NotifyCpu();
        }
    } catch (...) {
        // The statistic runs; only the job manager's view of the CPU is late.
    }
    return finish(true);
}

// Probes before the failed one were programmed and must be disabled; the failed one and those
// after it only drop their claim on the job. With three probes and failed = 1, probe 0 is disabled
// and probes 1 and 2 forget the owner.
void PPFOperation::UndoProgramming(std::uint32_t job, std::size_t failed)
{
    for (std::size_t p = 0; p < g_PerformanceProbes.size(); ++p) {
        if (p < failed) {
            g_PerformanceProbes[p]->Disable(job, page_);
        } else {
            g_PerformanceProbes[p]->ForgetOwner(job);
        }
    }
    RemoveStatistics(job);
}

void PPFOperation::ProgramSampleWindow()
{
    // Only the starting value of the minimum. With no probes it stays 65535, which is above the
    // longest window, and the function returns without looking for the transmitter.
    std::uint32_t window = 65535;
    for (const std::unique_ptr<PerformanceProbe>& probe : g_PerformanceProbes) {
        window = std::min(window, probe->sampleWindow);
    }
    if (window >= kLongestWindow) {
        return;
    }
    // The shortest window of all probes decides, since they share one transmitter setting. A
    // window of 2000 gives code 76; one of 3500 lies past the last row, gives 252 and leaves the
    // transmitter as it is.
    const std::uint32_t code = SampleWindowCode(window);
    if (code >= kUnchangedWindowCode) {
        return;
    }
    IHostTarget* target = ServerSetupState().systemProfilingTarget;
    // An existing transmitter operation is preferred; one is obtained only when the search finds
    // none. The cast below also covers a null result.
    SubOperation* found = FindSubOperation(kTransmitterFunction);
    if (found == nullptr) {
        found = ObtainSubOperation(kTransmitterFunction, target, server_);
    }
    auto* transmitter = dynamic_cast<XMTROperation*>(found);
    if (transmitter == nullptr) {
        return;
    }
    transmitter->SetOperationServer(server_);
    transmitter->AttachAdapter(target);
    transmitter->SetPTI_COUNTD(code);
}

std::uint32_t PPFOperation::SampleWindowCode(std::uint32_t window)
{
    for (const auto& row : kWindowCodes) {
        if (window < row.below) {
            return row.code;
        }
    }
    return kUnchangedWindowCode;
}

void PPFOperation::RemoveStatistics(std::uint32_t id)
{
    OpenedSystraceConfig published(*this);
    if (published.Manager() != nullptr && published.Manager()->GetStatisticsUsecases() != nullptr) {
        published.Manager()->GetStatisticsUsecases()->Remove(id);
        published.Save();
    }
}

// Passing a node limits the search to its subtree, which matters for words that can occur in more
// than one filter group; null searches the whole tree.
IProperty* PPFOperation::FindByState(std::uint32_t state, IProperty* below)
{
    return FindById(below != nullptr ? below : rootProperty_, state);
}

bool PPFOperation::IsPresent(std::uint32_t state, IProperty* below)
{
    return FindByState(state, below) != nullptr;
}

// On false, value is left untouched, so a caller's initial value survives.
bool PPFOperation::ReadInteger(std::uint32_t state, IProperty* below, std::uint64_t& value)
{
    const Held<IIntegerProperty> integer{CastIInteger(FindByState(state, below))};
    if (integer == nullptr) {
        return false;
    }
    value = integer->GetValue();
    return true;
}

bool PPFOperation::FirstPresent(IProperty* below, std::uint32_t first, std::uint32_t last, std::uint32_t& state)
{
    // One walk for the whole range: the smallest word is the first present.
    std::optional<std::uint32_t> smallest;
    EvxTrace::FindFirstProperty(below, [&](IProperty& node) {
        const std::uint32_t word = StateWordOf(&node);
        if (word >= first && word <= last && (!smallest || word < *smallest)) {
            smallest = word;
        }
        // Returning false keeps the walk going to the end; stopping at the first match would give
        // the first in tree order, not the smallest word.
        return false;
    });
    if (!smallest) {
        return false;
    }
    state = *smallest;
    return true;
}

std::uint32_t PPFOperation::StateOf(IProperty* tree, const char* name)
{
    return tree != nullptr && jobManager_ != nullptr ? jobManager_->GetPropertyKind(tree, name) : 0xFFFFFFFF;
}

// A state outside the subsystem range leads to a search below the property for the smallest
// subsystem word present. The result 0 can mean either index 0 or that nothing was found.
std::uint32_t PPFOperation::GetSubsystemIndex()
{
    const std::uint32_t state = StateOf(rootProperty_, "Subsystem Type");
    if (state >= kSubsystemBase && state <= kSubsystemLast) {
        return state - kSubsystemBase;
    }
    IProperty* subsystem = GetProperty("Subsystem Type");
    std::uint32_t present = 0;
    return FirstPresent(subsystem, kSubsystemBase, kSubsystemBase + 4094, present) ? present - kSubsystemBase : 0;
}

// Takes the first probe that fits, so lower units are preferred. The result is a place in
// g_PerformanceProbes, or -1, which must be checked before it is used as an unsigned index.
std::int32_t PPFOperation::FindProbe(const ConnectedProbe& pair, std::uint32_t counters, std::uint32_t filters,
                                     std::uint32_t request, std::uint32_t response)
{
    for (std::size_t p = 0; p < g_PerformanceProbes.size(); ++p) {
        if (g_PerformanceProbes[p]->Fits(pair, counters, filters, request, response)) {
            return static_cast<std::int32_t>(p);
        }
    }
    return -1;
}

bool PPFOperation::SetFilterFromProperties(PPFFilter* filter, std::uint32_t groupIndex)
{
    if (filter == nullptr) {
        return false;
    }
    // Group 0 is word 0x80100000, group 1 is 0x80100001. A missing group is no error: only the
    // read and write flags are set and the rest of the filter keeps its values.
    IProperty* group = FindByState(kFilterGroups + groupIndex);
    if (group == nullptr) {
        SetReadWriteFilter(filter);
        return true;
    }
    enum class Selection { kNone, kType, kValue };
    bool initiator = false;
    Selection selection = Selection::kNone;
    // The empty branch matters: this word means a responder filter with no selection. Without the
    // test it would fall through to the last branch and become an initiator filter.
    if (IsPresent(kResponderUnselected, group)) {
    } else if (IsPresent(kResponderByType, group)) {
        selection = Selection::kType;
    } else if (IsPresent(kResponderByValue, group)) {
        selection = Selection::kValue;
    } else {
        // Without any responder word the filter counts as an initiator filter, even when no
        // initiator word is present either.
        initiator = true;
        if (IsPresent(kInitiatorByType, group)) {
            selection = Selection::kType;
        } else if (IsPresent(kInitiatorByValue, group)) {
            selection = Selection::kValue;
        }
    }
    std::uint32_t& match = initiator ? filter->initiatorMatch : filter->responderMatch;
    std::uint32_t& mask = initiator ? filter->initiatorMask : filter->responderMask;
    const std::uint32_t choices = initiator ? kInitiatorChoices : kResponderChoices;
    std::uint32_t chosen = 0;
    const bool hasChoice = FirstPresent(group, choices, choices + kChoiceSpan, chosen);
    if (selection == Selection::kType) {
        IProperty* type =
            jobManager_->FindProperty(group, initiator ? "Initiator Type" : "Responder Type");
        if (type != nullptr && type->GetNumSubProperties() > 0) {
            // The word packs both parts: bits 8 to 15 are the match, and the low byte marks bits
            // to ignore, hence the inversion. 0x2A0F gives match 0x2A and mask 0xF0.
            const std::uint32_t word = EvaluateTypeProperty(type);
            match = (word >> 8) & 0xFF;
            mask = ~word & 0xFF;
        } else if (hasChoice) {
            // A type without children is identified by its choice word alone and compared in full:
            // responder word 0x80017012 gives match 0x12 with mask 0xFF.
            match = chosen - choices;
            mask = 0xFF;
        }
    } else if (selection == Selection::kValue) {
        if (hasChoice) {
            match = chosen - choices;
        }
        std::uint64_t value = 0;
        if (ReadInteger(kFilterValue, group, value)) {
            const auto word = static_cast<std::uint32_t>(value);
            mask = initiator ? (g_MasterShift ? word * 4 : word) : ~word;
        }
    }
    filter->kind = initiator ? 1 : 2;
    // Comes after both kinds of selection so that it scales whichever match they stored: 0x12
    // becomes 0x48.
    if (initiator && g_MasterShift) {
        filter->initiatorMatch *= 4;
    }
    SetQualifierBits(filter, group, initiator);
    SetReadWriteFilter(filter);
    return true;
}

// Qualifier k owns the words from base + 16 * k: the first asks for a 0, the second for a 1, the
// third for no comparison. For initiator qualifier 3 these are 0x80020040, 0x80020041 and
// 0x80020042. A qualifier with none of them leaves the filter's bit as it was.
void PPFOperation::SetQualifierBits(PPFFilter* filter, IProperty* group, bool initiator)
{
    const std::uint32_t base = initiator ? kInitiatorQualifiers : kResponderQualifiers;
    // The group's words, read in one walk; a bit's three choices follow its
    // word.
    std::vector<bool> present(kQualifierBits * 16, false);
    EvxTrace::FindFirstProperty(group, [&](IProperty& node) {
        const std::uint32_t word = StateWordOf(&node);
        if (word >= base && word - base < present.size()) {
            present[word - base] = true;
        }
        return false;
    });
    for (std::uint32_t k = 0; k < kQualifierBits; ++k) {
        const std::uint32_t bit = 1u << (k % 32);
        const std::uint32_t state = 16 * k;
        // The order settles conflicts when several words are present: ignoring the bit wins over
        // requiring 1, which wins over requiring 0.
        if (present[state + 2]) {
            filter->qualifierMask &= ~bit;
        } else if (present[state + 1]) {
            filter->qualifierMatch |= bit;
            filter->qualifierMask |= bit;
        } else if (present[state]) {
            filter->qualifierMatch &= ~bit;
            filter->qualifierMask |= bit;
        }
    }
}

// Looks through the whole tree rather than a filter group, so the filters of a job get the same
// setting. With neither word present both flags are set; read-only wins if both are.
void PPFOperation::SetReadWriteFilter(PPFFilter* filter)
{
    if (IsPresent(kReadOnly)) {
        filter->read = true;
        filter->write = false;
    } else {
        filter->write = true;
        filter->read = !IsPresent(kWriteOnly);
    }
}

bool PPFOperation::SetFilterKind(PPFFilter* filter, std::int32_t direction)
{
    if (filter == nullptr) {
        return false;
    }
    // The values GetLinkDirection returns map as 0 to 2, 1 to 1 and -1 to 0. Kinds 2 and 1 are the
    // ones SetFilterFromProperties gives to responder and initiator filters.
    filter->kind = direction == 0 ? 2 : direction == 1 ? 1 : 0;
    return true;
}

bool PPFOperation::SetAddressWindow(PPFCounter* counter)
{
    // The lower bound alone decides windowSet, and -1 stands for its absence. A missing upper
    // bound leaves windowHigh at its earlier value.
    counter->windowSet = IsPresent(kWindowLow);
    counter->windowLow = counter->windowSet ? std::int64_t{GetLocationById(rootProperty_, kWindowLow, nullptr)} : -1;
    if (IsPresent(kWindowHigh)) {
        counter->windowHigh = GetLocationById(rootProperty_, kWindowHigh, nullptr);
    }
    return true;
}

bool PPFOperation::SetHistogramBin(PPFCounter* counter, std::uint32_t bin, bool latency, std::uint32_t& minimum,
                                   std::uint32_t& maximum)
{
    // Latency bin 2 is word 0x80060003. The limits are then read below this node, because their
    // words are the same for each bin and a search from the root could find another bin's. A
    // missing bin leaves counter and outputs untouched.
    IProperty* node = FindByState((latency ? kLatencyBins : kBurstBins) + bin);
    if (node == nullptr) {
        return false;
    }
    minimum = static_cast<std::uint32_t>(GetIntegerById(node, latency ? kLatencyMinimum : kBurstMinimum));
    maximum = static_cast<std::uint32_t>(GetIntegerById(node, latency ? kLatencyMaximum : kBurstMaximum));
    counter->minimum = minimum;
    counter->maximum = maximum;
    return true;
}

std::uint32_t PPFOperation::CountHistogramBins(bool latency)
{
    std::uint32_t bins = 0;
    // Counts the bins present, not the highest one: bins 0 and 2 alone give 2.
    for (std::uint32_t b = 0; b < kBinCount; ++b) {
        bins += IsPresent((latency ? kLatencyBins : kBurstBins) + b) ? 1 : 0;
    }
    return bins;
}

std::uint32_t PPFOperation::GetSampleWindow()
{
    std::uint64_t window = 0;
    // The default of 4095 is also the value from which ProgramSampleWindow leaves the transmitter
    // alone.
    return ReadInteger(kSampleWindow, nullptr, window) ? static_cast<std::uint32_t>(window) : kLongestWindow;
}

bool PPFOperation::GetStatisticFlag()
{
    return GetBooleanById(rootProperty_, kStatisticFlag);
}

std::int32_t PPFOperation::GetLinkDirection()
{
    if (IsPresent(kLinkRequest)) {
        return 0;
    }
    return IsPresent(kLinkResponse) ? 1 : -1;
}

void PPFOperation::SetProbeOptions(std::uint32_t index)
{
    // The at() call throws std::out_of_range for a bad index, which includes a -1 from FindProbe
    // converted to unsigned.
    PerformanceProbe& probe = *g_PerformanceProbes.at(index);
    probe.optionA = IsPresent(kOptionA);
    // The two options exclude each other, and A wins when the tree has both.
    probe.optionB = !probe.optionA && IsPresent(kOptionB);
    probe.extMode0 = IsPresent(kExtMode0);
    // Acts as two bits: 1 for value A, 2 for value B, 3 for both. A value not in the tree keeps
    // its old content in the probe, so extSelect tells which are meant; extMode1 is set when
    // either is.
    std::uint32_t select = 0;
    const bool valueA = IsPresent(kExtValueA);
    if (valueA) {
        select = 1;
        probe.extValueA = static_cast<std::uint32_t>(GetIntegerById(rootProperty_, kExtValueA));
    }
    if (IsPresent(kExtValueB)) {
        select = valueA ? 3 : 2;
        probe.extValueB = static_cast<std::uint32_t>(GetIntegerById(rootProperty_, kExtValueB));
    }
    probe.extSelect = select;
    probe.extMode1 = select != 0;
    probe.startOption = GetBooleanById(rootProperty_, kStartOption);
}

// Follows a chain of single children down to its leaf and returns the leaf's state word. Several
// children leave the choice open and give 0, as does a null property.
std::uint32_t PPFOperation::EvaluateTypeProperty(IProperty* type)
{
    if (type == nullptr) {
        return 0;
    }
    switch (type->GetNumSubProperties()) {
    case 0:
        return StateWordOf(type);
    case 1: {
        const std::vector<Held<IProperty>> children = EvxTrace::SubPropertiesOf(*type);
        return children.empty() ? 0 : EvaluateTypeProperty(children.front().get());
    }
    default:
        return 0;
    }
}

// Joins subsystem, direction and type with colons, as in "abc:Rd:All Initiators" for a read-only
// job without a type; bare stops after the subsystem.
void PPFOperation::BuildLabel(std::string& label, bool bare)
{
    const auto text = [this](const char* name) -> std::string {
        if (jobManager_ == nullptr || rootProperty_ == nullptr) {
            return std::string();
        }
        return jobManager_->PropertyGetString(rootProperty_, name);
    };
    label = text("Subsystem Type");
    if (bare) {
        return;
    }
    label += ":";
    label += IsPresent(kReadOnly) ? "Rd:" : IsPresent(kWriteOnly) ? "Wr:" : "Rd/Wr:";
    const bool responder = GetProperty("Responder Enable") != nullptr;
    std::string type = text(responder ? "Responder Type" : "Initiator Type");
    if (type.empty()) {
        label += responder ? "All Responders" : "All Initiators";
        return;
    }
    // Cuts off a parenthesized suffix, so "xyz(1)" becomes "xyz". A text that starts with the
    // parenthesis is kept, since cutting it would leave nothing. A filter value of 16 then makes
    // it "xyz+0x10".
    const std::string::size_type open = type.find('(');
    if (open != std::string::npos && open > 0) {
        type.erase(open);
    }
    IProperty* offset = FindByState(kFilterValue);
    if (offset == nullptr) {
        label += type;
        return;
    }
    if (const Held<IIntegerProperty> value{CastIInteger(offset)}) {
        char added[32];
        std::snprintf(added, sizeof added, "+0x%x", static_cast<unsigned>(value->GetValue()));
        label += type + added;
    }
}

// Anything short of a clear answer gives false, that is, unscaled master ids: no server, target or
// device entry, a value other than exactly "true", or an exception. Catching it here matters
// because the constructor calls this without a handler.
bool PPFOperation::ReadMasterShift()
{
    IHostTarget* target = ServerSetupState().systemProfilingTarget;
    Qx::Kel::Trace::CChipIdLookup* lookup = server_ != nullptr ? GetChipIdLookup() : nullptr;
    if (lookup == nullptr || target == nullptr) {
        return false;
    }
    try {
        const std::optional<std::string> name = DeviceName(target);
        Qx::Kel::Trace::ChipIdEntry* device = name ? lookup->FindEntry(*name) : nullptr;
        return device != nullptr && device->GetCharacteristic("DEV_CHAR_STM_SC_MASTER_SHIFT") == "true";
    } catch (...) {
        return false;
    }
}

}  // namespace TargetOperations
