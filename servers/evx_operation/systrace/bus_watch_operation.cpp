/*
 * Drives the bus watch modules of a system-trace job: it turns the job's property tree into
 * register values, writes them to the selected module and records the job as a use case in the
 * system-trace configuration. InitFromPropertyDatabase must come first, since it fills the module
 * base addresses and sizes the owner table. ApplyProperties then takes the host's edits, and
 * ProgramJob enables or disables from the tree held here. The static owner table is shared by the
 * operations in the process and maps a module index to the job handle holding it, with -1 for a
 * free module. A module is held only after both its registers and its use case have been written.
 */
#include "bus_watch_operation.h"

#include <cstdlib>
#include <exception>
#include <iterator>

#include "EvxPropertyKit.h"
#include "evx_job_manager_factory.h"
#include "evx_job_manager_interface.h"
#include "setup_services.h"
#include "systrace_device_config_manager.h"
#include "systrace_usecases.h"
#include "uLogLine.h"
#include "uLogManager.h"
#include "uString.h"

namespace TargetOperations {

// Indexed by module; holds the job handle, or -1 when free. The vector is allocated once and never
// destroyed, so an operation that is torn down during static destruction can still look up its
// module.
std::vector<std::int32_t>& BusWatchOperation::s_moduleOwners = *new std::vector<std::int32_t>();

// One write of a sequence: the register, its value, and the text its
// failure is logged with (then " - Memory write failed").
struct BusWatchOperation::WriteStep {
    std::uint32_t offset;
    std::uint32_t value;
    const char* failure;
};

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;

constexpr const char* kSection = "Bus Watch";
constexpr const char* kWriteFailed = "Memory write failed";
constexpr const char* kNoModuleText = "BusWatchOperation: No bus watch module selected";
constexpr const char* kNoUseCaseText = "BusWatchOperation: Failed to record use case";
constexpr std::uint32_t kMemoryPage = 1;

// Divide factors of modules 0 to 15 when the database gives none; 3 beyond.
constexpr std::uint32_t kDefaultDivideFactors[] = {2, 2, 2, 2, 3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
constexpr std::uint32_t kLaterDivideFactor = 3;

// Identifier words of the job tree.
constexpr std::uint32_t kModuleSelect = 0x80800000;
constexpr std::uint32_t kUsageModes = 0x808c0000;
constexpr std::uint32_t kUsageModeCount = 4;
constexpr std::uint32_t kQualifierBit27 = 0x80806001;
constexpr std::uint32_t kQualifierBit26 = 0x80806002;
constexpr std::uint32_t kQualifierBit24 = 0x80840000;
constexpr std::uint32_t kFilterA = 0x80812000;
constexpr std::uint32_t kFilterB = 0x80810000;
constexpr std::uint32_t kFilterC = 0x80810001;
constexpr std::uint32_t kFilterEventTrace = 0x80840001;
// The position in this table is the bit number in the mask that GetClearedMask builds, so
// reordering the entries changes the qualifier value.
constexpr std::uint32_t kClearedMaskBits[] = {0x80808201, 0x80808202, 0x80808203};
// With the two-bit codes 3, 2 and 1.
constexpr std::uint32_t kTwoBitCodes[] = {0x80808300, 0x80808301, 0x80808302};
constexpr std::uint32_t kEventGroup = 0x80820000;
constexpr std::uint32_t kEventGroupOther = 0x80821000;
constexpr std::uint32_t kPacing = 0x80820100;
constexpr std::uint32_t kControlBit13 = 0x80860000;
constexpr std::uint32_t kControlBit14 = 0x80860001;
constexpr std::uint32_t kPriorityLevels = 0x80805100;
constexpr std::uint32_t kPriorityLevelCount = 6;
constexpr std::uint32_t kAddressFilter = 0x80850000;
constexpr std::uint32_t kStartAddress = 0x80850001;
constexpr std::uint32_t kEndAddress = 0x80850002;
constexpr std::uint32_t kAddressControlBit15 = 0x80853000;
constexpr std::uint32_t kAddressControlHigh = 0x80852000;
constexpr std::uint32_t kAddressMasks = 0x80822000;
constexpr std::uint32_t kAddressMaskCount = 0x27;
constexpr std::uint32_t kSlidingWindow = 0x80830000;
constexpr std::uint32_t kMastersThreshold0 = 0x808d0000;
constexpr std::uint32_t kMastersThreshold1 = 0x808d0001;
constexpr std::uint32_t kMasters = 0x808d1000;
constexpr std::uint32_t kMasterCount = 128;
constexpr std::uint32_t kUseCaseCr = 0x80090000;
constexpr std::uint32_t kUseCaseDoBit0 = 0x80090002;
constexpr std::uint32_t kUseCaseDoBits = 0x808e0000;
constexpr std::uint32_t kUseCaseDoBitCount = 6;
constexpr std::uint32_t kUseCaseMode2 = 0x808e0006;

// An event kind of the event group: its module-control bit and where its
// priority level goes; the pacing kind also reads the pacing value.
struct EventKind {
    std::uint32_t id;
    std::uint32_t controlBit;
    std::uint32_t priorityShift;
};
constexpr std::uint32_t kPacedKind = 0x80820001;
// Levels run from 0 to 5 and fit three bits, so the shifts 0, 3, 6 and 12 give fields that do not
// overlap; the last two kinds share the field at bit 6. Level 4 for the paced kind and level 2 for
// the kind at shift 3 give 4 | 2 << 3 = 0x14.
constexpr EventKind kEventKinds[] = {
    {0x80820004, 0x100, 12}, {kPacedKind, 0x1000, 0}, {0x80820002, 0x200, 3},
    {0x80820200, 0x400, 6},  {0x80820201, 0x800, 6},
};
// The control bits 0x100, 0x2000 and 0x4000 together: those of the first event kind and of the two
// separate control flags. Usage mode 0 sets all three without reading the event group.
constexpr std::uint32_t kUsageModeControl = 0x6100;

// Register offsets of a module block.
constexpr std::uint32_t kQualifierRegister = 0x04;
constexpr std::uint32_t kControlRegister = 0x08;
constexpr std::uint32_t kWindowRegister = 0x0C;
constexpr std::uint32_t kMasters0Register = 0x10;
constexpr std::uint32_t kMasters1Register = 0x20;
constexpr std::uint32_t kEndRegister = 0x30;
constexpr std::uint32_t kStartRegister = 0x34;
constexpr std::uint32_t kPacingRegister = 0x3C;
constexpr std::uint32_t kAddressMaskRegister = 0x40;
constexpr std::uint32_t kDestinationRegister = 0x44;
constexpr std::uint32_t kPriorityRegister = 0x48;
constexpr std::uint32_t kOwnershipRegister = 0x4C;
constexpr std::uint32_t kDestination = 0x20000800;
// The four filter mask nibbles (bits 8 to 23) all ones and the four two-bit codes (bits 0 to 7)
// all zero, the same pattern ReadQualifier gives a slot that has no filter.
constexpr std::uint32_t kStoppedQualifier = 0x00FFFF00;

// The log names of offsets 0x04 to 0x4C, one per word.
constexpr const char* kRegisterNames[] = {
    "BUS_WATCH Qualifier Reg",     "Module Control Reg",          "Sliding Window Reg",
    "Master Select A for TH0 Reg", "Master Select B for TH0 Reg", "Master Select C for TH0 Reg",
    "Master Select D for TH0 Reg", "Master Select A for TH1 Reg", "Master Select B for TH1 Reg",
    "Master Select C for TH1 Reg", "Master Select D for TH1 Reg", "End Address Reg",
    "Start Address Reg",           "Access Status Reg",           "Pacing Window Reg",
    "Address Mask Reg",            "Destination Address Reg",     "Priority Reg",
    "Ownership Reg",
};
// Index 0 of the name table belongs to this offset, so a lookup subtracts it before dividing by
// the word size: offset 0x10 gives (0x10 - 4) / 4 = 3, the first master select word.
constexpr std::uint32_t kFirstNamedOffset = 0x04;
constexpr const char* kUnknownRegister = "Unknown register";


// Handles start at zero or above and a free module holds -1, so the sign alone tells whether a
// module is taken. An empty table counts as nothing held.
bool AnyModuleHeld()
{
    for (const std::int32_t owner : BusWatchOperation::s_moduleOwners) {
        if (owner >= 0) {
            return true;
        }
    }
    return false;
}

// The "^"-separated pieces of the text, each read in the base (0 for a piece
// without digits).
std::vector<std::uint32_t> ReadNumbers(const std::string& text, int base)
{
    std::vector<std::string> pieces;
    QX_KEL::uString::Split(pieces, text.c_str(), "^");
    std::vector<std::uint32_t> numbers;
    for (const std::string& piece : pieces) {
        numbers.push_back(static_cast<std::uint32_t>(std::strtoul(piece.c_str(), nullptr, base)));
    }
    return numbers;
}

}  // namespace

// With no module held by a job of this process, the use cases still in the configuration belong to
// no running job here, so they are cleared and the result saved. While a module is held the
// records stay, because clearing them would drop that running job's entry.
BusWatchOperation::BusWatchOperation(OperationServer* server)
{
    SetOperationServer(server);
    page_ = kMemoryPage;
    adapter_ = ServerSetupState().systemProfilingTarget;
    if (AnyModuleHeld()) {
        return;
    }
    // The configuration stays open for the life of this object, so the record taken from its
    // manager may be used only within this scope.
    OpenedSystraceConfig config(*this);
    if (config.Manager() == nullptr) {
        return;
    }
    if (BWUsecaseRecord* record = config.Manager()->GetBusWatchUsecases()) {
        record->Clear(false);
        config.Save();
    }
}

// A copy takes over the database's module layout but not the hold on a module. Were it active, its
// destructor could remove the original's use case and stop the original's module.
BusWatchOperation::BusWatchOperation(const BusWatchOperation& other)
    : SubOperation(other),
      divideFactors_(other.divideFactors_),
      moduleBases_(other.moduleBases_),
      sidValues_(other.sidValues_),
      addressInterval_(other.addressInterval_)
{
    active_ = false;
}

BusWatchOperation::~BusWatchOperation()
{
    // Only an active operation whose module is still marked as held has something to undo; the
    // range checks come before the table is indexed.
    const std::int32_t module = moduleIndex_;
    if (!active_ || module < 0 || static_cast<std::size_t>(module) >= s_moduleOwners.size() ||
        s_moduleOwners[module] < 0) {
        return;
    }
    // The use case goes first because DisableModule resets the owner entry to -1, and the handle
    // needed to find the record is read from that entry.
    RemoveUseCase(s_moduleOwners[module]);
    DisableModule(module);
}

IOperation* BusWatchOperation::Clone()
{
    return MakeOrNull<BusWatchOperation>(*this);
}

void BusWatchOperation::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    TakeRootFromDatabase(database);
    active_ = false;
    baseAddress_ = 0;
    // The module addresses below build on this value, so it has to be read before the offsets are.
    GetLocationFromDatabase("Base Address", &baseAddress_, nullptr);

    const auto readString = [&](const char* name) { return GetStringFromDatabase(database, name).value_or(""); };

    const auto totalTarget = static_cast<std::uint32_t>(GetIntegerFromDatabase(database, "Total Target"));
    // The key has to be spelled as the database spells it; an empty result here leads to the
    // default factors below.
    for (const std::uint32_t factor : ReadNumbers(readString("Devide Factor"), 10)) {
        divideFactors_.push_back(factor);
    }
    for (const std::uint32_t sid : ReadNumbers(readString("SID Values"), 10)) {
        sidValues_.push_back(sid);
    }
    // The table only grows, and new entries start free. Resizing it downwards or refilling it
    // would lose the handles of jobs that other operations are running.
    if (s_moduleOwners.size() < totalTarget) {
        s_moduleOwners.resize(totalTarget, -1);
    }
    if (divideFactors_.empty()) {
        for (std::uint32_t module = 0; module < totalTarget; ++module) {
            divideFactors_.push_back(module < std::size(kDefaultDivideFactors) ? kDefaultDivideFactors[module]
                                                                               : kLaterDivideFactor);
        }
    }
    addressInterval_ = static_cast<std::uint32_t>(GetIntegerFromDatabase(database, "Address Interval"));
    const std::string offsets = readString("Offset Setting");
    // Each piece is a distance from the previous module, not from the base address, and is read as
    // hexadecimal; a piece "0" means the regular address interval. With base 0x1000 and interval
    // 0x100, "0^400" gives 0x1000, 0x1100 and 0x1500. N pieces therefore describe N + 1 modules.
    if (!offsets.empty()) {
        std::vector<std::string> pieces;
        QX_KEL::uString::Split(pieces, offsets.c_str(), "^");
        std::uint32_t address = baseAddress_;
        moduleBases_.push_back(address);
        for (const std::string& piece : pieces) {
            address += piece == "0" ? addressInterval_
                                    : static_cast<std::uint32_t>(std::strtoul(piece.c_str(), nullptr, 16));
            moduleBases_.push_back(address);
        }
    }
    // Without an offset text the list is still empty, and the modules are spaced evenly: with
    // interval 0x100, module 3 lies at the base address plus 0x300.
    if (moduleBases_.size() != totalTarget) {
        for (std::uint32_t module = 0; module < totalTarget; ++module) {
            moduleBases_.push_back(baseAddress_ + module * addressInterval_);
        }
    }
}

// Beyond taking the edited tree, this matters only while the operation runs a job and the new tree
// selects a module that another job holds. The other entries below the shown usage mode are then
// flagged and the selected one is left as it is.
void BusWatchOperation::ApplyProperties(IProperty* hostTree, IProperty* root)
{
    if (rootProperty_ == nullptr) {
        return;
    }
    SubOperation::ApplyProperties(hostTree, root);
    const std::int32_t module = SelectedModule();
    if (!active_ || !HeldByAnotherJob(module)) {
        return;
    }
    for (std::uint32_t mode = 0; mode < kUsageModeCount; ++mode) {
        // The first usage mode found in the tree is the only one handled; the return after its
        // children ends the search.
        auto* usage = dynamic_cast<Property*>(FindById(rootProperty_, kUsageModes + mode));
        if (usage == nullptr) {
            continue;
        }
        std::vector<IProperty*> children;
        usage->CopySubProperties(children);
        for (IProperty* child : children) {
            auto* property = dynamic_cast<Property*>(child);
            // The module is not negative here, because HeldByAnotherJob is false for -1, so the
            // conversion to an unsigned identifier cannot wrap.
            if (property != nullptr &&
                static_cast<std::uint32_t>(property->GetId()) != kModuleSelect + static_cast<std::uint32_t>(module)) {
                property->SetFlag(true);
            }
            // CopySubProperties hands out a reference for each child, which has to be given back
            // even for a child that is not a Property.
            child->Release();
        }
        return;
    }
}

// Maps an absolute address back to a name by trying each module's base. Unaligned addresses, the
// word at offset 0 and anything past offset 0x4C match no entry and give the unknown text.
std::string BusWatchOperation::GetRegisterName(std::uint32_t address)
{
    for (const std::uint32_t base : moduleBases_) {
        const std::uint32_t offset = address - base;
        // The subtraction is unsigned and wraps for an address below the base, so the comparison
        // with the base is needed as well as the offset range.
        if (address >= base && offset >= kFirstNamedOffset && offset % 4 == 0 &&
            (offset - kFirstNamedOffset) / 4 < std::size(kRegisterNames)) {
            return kRegisterNames[(offset - kFirstNamedOffset) / 4];
        }
    }
    return kUnknownRegister;
}

// The tree argument is not used: settings are read from the tree kept in this object, so edits
// must have been taken by ApplyProperties before the call. The register log is opened before
// either path so that it covers their writes.
bool BusWatchOperation::ProgramJob(bool enable, IProperty*, std::string& error, std::int32_t& job)
{
    QX_KEL::LogLineAt(1, uLogger::kMessage, "%s", "BusWatchOperation: Enter Enable()");
    OpenRegisterLog(kSection, false);
    const bool done = enable ? Enable(error, job) : Disable(job);
    CloseEnableLog(kSection);
    return done;
}

// The order is check, write registers, record the use case, then take the handle and mark the
// module as held. Every early return leaves the owner table without a new entry, and the job
// output is set only on success.
bool BusWatchOperation::Enable(std::string& error, std::int32_t& job)
{
    const std::int32_t module = SelectedModule();
    // SelectedModule is bounded by the owner table, which may be longer than this database's list
    // of bases, so the index is checked against the list it is about to be used on.
    if (module < 0 || static_cast<std::size_t>(module) >= moduleBases_.size()) {
        error = lastError_ = kNoModuleText;
        return false;
    }
    if (HeldByAnotherJob(module)) {
        return false;
    }
    const Settings settings = ReadSettings();
    if (!WriteModule(moduleBases_[module], settings)) {
        return false;
    }
    CloseEnableLog(kSection);
    // The handle is taken once the use case holds it.
    const std::uint32_t handle = s_nextJobHandle;
    if (!RecordUseCase(module, settings, handle)) {
        // The registers are already programmed at this point, so a use case that cannot be
        // recorded means the module has to be stopped again.
        DisableModule(module);
        error = lastError_ = kNoUseCaseText;
        return false;
    }
    // Advanced only after the use case is stored, so a failed enable uses up no handle and the
    // next attempt gets the same number.
    ++s_nextJobHandle;
    job = static_cast<std::int32_t>(handle);
    s_moduleOwners[module] = job;
    moduleIndex_ = module;
    active_ = true;
    if (settings.mode != 1) {
        // The CPU's jobs are told of the new one through an interface of the
        // system-profiling target's own.
        try {
            if (JobManagerInterface* jobs = CreateJobManagerInterface(adapter_, false)) {
                jobs->NotifyCpu();
                jobs->Release();
            }
        } catch (...) {
        }
    }
    return true;
}

// Finds the module by its handle in the shared table, not by the tree's current selection, so a
// selection edited since the enable does not matter. The result tells whether a module held the
// handle; it does not reflect the register writes.
bool BusWatchOperation::Disable(std::int32_t job)
{
    // A negative handle is no job's: it would match every free module.
    if (job < 0) {
        return false;
    }
    for (std::size_t module = 0; module < s_moduleOwners.size(); ++module) {
        if (s_moduleOwners[module] != job) {
            continue;
        }
        RemoveUseCase(job);
        active_ = false;
        // DisableModule frees the entry too, but it runs only for an index that has a base
        // address; freeing it here covers an index without one.
        s_moduleOwners[module] = -1;
        if (module < moduleBases_.size()) {
            DisableModule(static_cast<std::int32_t>(module));
        }
        return true;
    }
    return false;
}

// Returns the lowest module index whose identifier is in the tree, or -1. The search ends at the
// size of the owner table, so before a database has been read it finds nothing.
std::int32_t BusWatchOperation::SelectedModule()
{
    for (std::size_t module = 0; module < s_moduleOwners.size(); ++module) {
        if (Present(rootProperty_, kModuleSelect + static_cast<std::uint32_t>(module))) {
            return static_cast<std::int32_t>(module);
        }
    }
    return -1;
}

// The module this operation last enabled counts as its own, which lets a running job be enabled
// again on the same module. A negative or unknown index counts as not held.
bool BusWatchOperation::HeldByAnotherJob(std::int32_t module) const
{
    return module >= 0 && static_cast<std::size_t>(module) < s_moduleOwners.size() && s_moduleOwners[module] >= 0 &&
           module != moduleIndex_;
}

// GetModuleControl has to run before the window is worked out, since both window rules at the end
// test control bits and one uses the pacing value.
BusWatchOperation::Settings BusWatchOperation::ReadSettings()
{
    Settings settings;
    for (std::uint32_t mode = 0; mode < kUsageModeCount; ++mode) {
        if (Present(rootProperty_, kUsageModes + mode)) {
            settings.mode = mode;
            break;
        }
    }
    settings.qualifier = ReadQualifier(settings.mode);
    GetModuleControl(settings);
    GetAddressFilter(settings);
    GetMasterMask(kMastersThreshold0, settings.masters0);
    if (Present(rootProperty_, kMastersThreshold1)) {
        GetMasterMask(kMastersThreshold1, settings.masters1);
    } else {
        // When the tree shows no second threshold, all 128 master bits are set; when it does, only
        // the ticked masters are.
        for (std::uint32_t& word : settings.masters1) {
            word = 0xFFFFFFFF;
        }
    }
    settings.window = static_cast<std::uint32_t>(GetIntegerById(rootProperty_, kSlidingWindow));
    if (settings.mode == 3 && (settings.control & kUsageModeControl) == 0) {
        settings.window = 0;
    }
    // In usage mode 2 with the paced event on, the window follows the pacing value and replaces
    // the one from the tree: pacing 200 gives 300, while pacing 0 gives 0xFFFF.
    if (settings.mode == 2 && (settings.control & 0x1000) != 0) {
        settings.window = settings.pacing == 0 ? 0xFFFF : settings.pacing + 100;
    }
    return settings;
}

// The low 24 bits hold four filter slots. Slot n has a mask nibble at bit 8 + 4n and a two-bit
// code at bit 2n. A slot without a filter normally gets mask 0xF and code 0. Filter B uses slot 1
// and filter C slot 2, while filter A's slot depends on the usage mode.
std::uint32_t BusWatchOperation::ReadQualifier(std::uint32_t mode)
{
    std::uint32_t q = 0;
    if (GetBooleanById(rootProperty_, kQualifierBit27)) {
        q |= 1u << 27;
    }
    if (GetBooleanById(rootProperty_, kQualifierBit26)) {
        q |= 1u << 26;
    }
    if (IProperty* bit24 = FindById(rootProperty_, kQualifierBit24)) {
        const Held<IBooleanProperty> flag{CastIBoolean(bit24)};
        // A missing property leaves the bit clear, but one that is present without being a boolean
        // sets it, as a ticked one does.
        if (flag == nullptr || flag->GetValue()) {
            q |= 1u << 24;
        }
    }
    if (IProperty* filter = FindById(rootProperty_, kFilterA)) {
        const std::uint32_t c = GetClearedMask(filter);
        const std::uint32_t t = GetTwoBitChoice(filter);
        // Mode 1 puts filter A in slot 3 and fills slot 0; the other modes put it in slot 0 and
        // fill slot 3. In mode 1, a cleared mask of 1 and code 2 give 0x100000 | 0x80 | 0xF00 =
        // 0x100F80.
        if (mode == 1) {
            q = ((q | c << 20 | t << 6 | 0xF00) & ~0x3u);
        } else {
            q = ((q | c << 8 | t | 0xF00000) & ~0xC0u);
        }
    } else if (mode == 1) {
        q = (q | 0xF00) & ~0x3u;
    } else {
        q = (q | 0xF00000) & ~0xC0u;
    }
    if (IProperty* filter = FindById(rootProperty_, kFilterB)) {
        q |= GetClearedMask(filter) << 12 | GetTwoBitChoice(filter) << 2;
        // In mode 0 the presence of filter B overrides whatever filter A left in slot 0.
        if (mode == 0) {
            q = (q | 0xF00) & ~0x3u;
        }
    } else {
        q = (q | 0xF000) & ~0xCu;
    }
    if (IProperty* filter = FindById(rootProperty_, kFilterC)) {
        q |= GetClearedMask(filter) << 16 | GetTwoBitChoice(filter) << 4;
    } else {
        // Mode 0 is the exception to the usual fill: slot 2 gets code 3 and its mask nibble stays
        // 0.
        q |= mode == 0 ? 0x30 : 0xF0000;
    }
    if (mode == 3) {
        if (IProperty* filter = FindById(rootProperty_, kFilterEventTrace)) {
            // Slot 3 was filled with 0xF above, so its nibble has to be cleared before this
            // filter's mask is put in; otherwise the mask would always read 0xF. Its code bits are
            // already zero.
            q = (q & 0xFF0FFFFF) | GetClearedMask(filter) << 20 | GetTwoBitChoice(filter) << 6;
        } else {
            q = (q | 0xF00000) & ~0xC0u;
        }
    }
    return q;
}

void BusWatchOperation::GetModuleControl(Settings& settings)
{
    if (Present(rootProperty_, kUsageModes)) {
        settings.control |= kUsageModeControl;
    }
    // The event group can appear under either of two identifiers; the first takes precedence. With
    // neither, the priority, pacing and event bits are left untouched.
    IProperty* group = FindById(rootProperty_, kEventGroup);
    if (group == nullptr) {
        group = FindById(rootProperty_, kEventGroupOther);
    }
    if (group == nullptr) {
        return;
    }
    for (const EventKind& kind : kEventKinds) {
        if (!GetBooleanById(group, kind.id)) {
            continue;
        }
        settings.control |= kind.controlBit;
        // Only ticked kinds add a level. GetChoiceIndex gives 0 when no level is shown, which
        // leaves the field's bits unchanged.
        settings.priority |= GetChoiceIndex(FindById(group, kind.id)) << kind.priorityShift;
        if (kind.id == kPacedKind) {
            settings.pacing = static_cast<std::uint32_t>(GetIntegerById(group, kPacing));
        }
    }
    if (GetBooleanById(group, kControlBit13)) {
        settings.control |= 0x2000;
    }
    if (GetBooleanById(group, kControlBit14)) {
        settings.control |= 0x4000;
    }
}

void BusWatchOperation::GetAddressFilter(Settings& settings)
{
    std::uint32_t control = 0;
    if (GetBooleanById(rootProperty_, kAddressFilter)) {
        IProperty* filter = FindById(rootProperty_, kAddressFilter);
        settings.start = GetLocationById(filter, kStartAddress, nullptr);
        settings.end = GetLocationById(filter, kEndAddress, nullptr);
        if (GetBooleanById(filter, kAddressControlBit15)) {
            control |= 0x8000;
        }
        // The number fills the bits from 16 up, above the event and flag bits: 2 becomes 0x20000.
        control |= static_cast<std::uint32_t>(GetIntegerById(filter, kAddressControlHigh)) << 16;
    }
    // The address mask is looked up whether or not the address filter is ticked, and the first
    // identifier found gives the value, from 0 to 0x26.
    for (std::uint32_t mask = 0; mask < kAddressMaskCount; ++mask) {
        if (Present(rootProperty_, kAddressMasks + mask)) {
            settings.addressMask = mask;
            break;
        }
    }
    settings.control |= control;
}

// Packs 128 master ticks into four words, 32 to a word: master 37 sets bit 5 of word 1, which is
// 0x20. The words are zeroed first, so a missing parent yields an empty selection.
void BusWatchOperation::GetMasterMask(std::uint32_t parentId, std::uint32_t words[4])
{
    for (std::uint32_t word = 0; word < 4; ++word) {
        words[word] = 0;
    }
    IProperty* parent = FindById(rootProperty_, parentId);
    if (parent == nullptr) {
        return;
    }
    for (std::uint32_t master = 0; master < kMasterCount; ++master) {
        if (GetBooleanById(parent, kMasters + master)) {
            words[master / 32] |= 1u << (master % 32);
        }
    }
}

// Sets a bit for a box that is shown and not ticked; a box that is absent leaves its bit 0. With
// all three shown and only the middle one ticked the result is 5. The result never exceeds 7, so
// it fits its nibble in the qualifier.
std::uint32_t BusWatchOperation::GetClearedMask(IProperty* filter)
{
    std::uint32_t mask = 0;
    for (std::uint32_t bit = 0; bit < std::size(kClearedMaskBits); ++bit) {
        if (Present(filter, kClearedMaskBits[bit]) && !GetBooleanById(filter, kClearedMaskBits[bit])) {
            mask |= 1u << bit;
        }
    }
    return mask;
}

std::uint32_t BusWatchOperation::GetTwoBitChoice(IProperty* filter)
{
    for (std::uint32_t choice = 0; choice < std::size(kTwoBitCodes); ++choice) {
        if (Present(filter, kTwoBitCodes[choice])) {
            // Table positions 0, 1 and 2 give codes 3, 2 and 1, which leaves 0 to mean that no
            // choice is shown.
            return 3 - choice;
        }
    }
    return 0;
}

std::uint32_t BusWatchOperation::GetChoiceIndex(IProperty* eventKind)
{
    for (std::uint32_t level = 0; level < kPriorityLevelCount; ++level) {
        if (Present(eventKind, kPriorityLevels + level)) {
            return level;
        }
    }
    return 0;
}

std::string BusWatchOperation::GetChildString(IProperty* parent, std::uint32_t id)
{
    IProperty* property = FindById(parent, id);
    const Held<IStringProperty> string{property != nullptr ? CastIString(property) : nullptr};
    return string != nullptr ? string->GetValue() : std::string();
}

// The module is claimed through its ownership register before anything else is written, and the
// destination address goes last. The steps run in the order of this table, so moving a row changes
// the order on the target.
bool BusWatchOperation::WriteModule(std::uint32_t base, const Settings& settings)
{
    const WriteStep steps[] = {
        {kOwnershipRegister, 1, "BusWatchOperation: Claim write failed"},
        {kQualifierRegister, settings.qualifier, "BusWatchOperation: Error 0:"},
        {kControlRegister, settings.control, "BusWatchOperation: Error 1:"},
        {kWindowRegister, settings.window, "BusWatchOperation: Error 2:"},
        {kMasters0Register, settings.masters0[0], "BusWatchOperation: Error 3:"},
        {kMasters0Register + 4, settings.masters0[1], "BusWatchOperation: Error 3:"},
        {kMasters0Register + 8, settings.masters0[2], "BusWatchOperation: Error 3:"},
        {kMasters0Register + 12, settings.masters0[3], "BusWatchOperation: Error 3:"},
        {kMasters1Register, settings.masters1[0], "BusWatchOperation: Error 4:"},
        {kMasters1Register + 4, settings.masters1[1], "BusWatchOperation: Error 4:"},
        {kMasters1Register + 8, settings.masters1[2], "BusWatchOperation: Error 4:"},
        {kMasters1Register + 12, settings.masters1[3], "BusWatchOperation: Error 4:"},
        {kEndRegister, settings.end, "BusWatchOperation: Error 5:"},
        {kStartRegister, settings.start, "BusWatchOperation: Error 6:"},
        {kPacingRegister, settings.pacing, "BusWatchOperation: Error 7:"},
        {kAddressMaskRegister, settings.addressMask, "BusWatchOperation: Error 8:"},
        {kPriorityRegister, settings.priority, "BusWatchOperation: Error 9:"},
        {kDestinationRegister, kDestination, "BusWatchOperation: Error 10:"},
    };
    return WriteSteps(base, steps, std::size(steps));
}

// The caller must pass an index that has a base address, as neither list is checked here. The
// owner entry is freed before the writes, so the module counts as free even when one of them
// fails.
bool BusWatchOperation::DisableModule(std::int32_t module)
{
    s_moduleOwners[module] = -1;
    const std::uint32_t base = moduleBases_[module];
    const WriteStep steps[] = {
        {kQualifierRegister, kStoppedQualifier, "BusWatchOperation: Disabled failed 0"},
        {kMasters0Register, 0, "BusWatchOperation: Disabled failed 1:"},
        {kMasters1Register, 0, "BusWatchOperation: Disabled failed 2:"},
        {kMasters0Register + 4, 0, "BusWatchOperation: Disabled failed 1:"},
        {kMasters1Register + 4, 0, "BusWatchOperation: Disabled failed 2:"},
        {kMasters0Register + 8, 0, "BusWatchOperation: Disabled failed 1:"},
        {kMasters1Register + 8, 0, "BusWatchOperation: Disabled failed 2:"},
        {kMasters0Register + 12, 0, "BusWatchOperation: Disabled failed 1:"},
        {kMasters1Register + 12, 0, "BusWatchOperation: Disabled failed 2:"},
        {kWindowRegister, 0, "BusWatchOperation: Disabled failed3"},
        {kOwnershipRegister, 0, "BusWatchOperation: Disabled failed4"},
        {kDestinationRegister, 0, "BusWatchOperation: Disabled failed5"},
    };
    return WriteSteps(base, steps, std::size(steps));
}

// Stops at the first write that returns nonzero; earlier registers keep their new values, as
// nothing is rolled back.
bool BusWatchOperation::WriteSteps(std::uint32_t base, const WriteStep* steps, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        // WriteRegister takes a pointer to a value it may modify, and the steps are constant, so
        // each value is copied first.
        std::uint32_t value = steps[index].value;
        if (WriteRegister(&value, base + steps[index].offset, 1) != 0) {
            QX_KEL::LogLineAt(1, uLogger::kError, "%s - %s", steps[index].failure, kWriteFailed);
            CloseDisableLog(kSection);
            return false;
        }
    }
    return true;
}

// Fills the record's template entry and adds it under the job handle, which is the key
// RemoveUseCase later finds it by. It returns false, with nothing changed, when the configuration,
// the record or the template is unavailable.
bool BusWatchOperation::RecordUseCase(std::int32_t module, const Settings& settings, std::uint32_t handle)
{
    OpenedSystraceConfig config(*this);
    BWUsecaseRecord* record = config.Manager() != nullptr ? config.Manager()->GetBusWatchUsecases() : nullptr;
    BWUsecaseInfo* info = record != nullptr ? record->GetTemplate() : nullptr;
    if (info == nullptr) {
        return false;
    }
    const auto index = static_cast<std::size_t>(module);
    const std::string name = GetChildString(rootProperty_, kModuleSelect + static_cast<std::uint32_t>(module));
    info->SetName(name.c_str());
    // A module beyond the database's SID list is recorded under its own index.
    info->SetId(static_cast<std::int32_t>(index < sidValues_.size() ? sidValues_[index] : index));
    std::int32_t mode = 0;
    // Usage mode 3 is recorded as 0; the other modes become 2 or 1, depending on whether the extra
    // identifier is in the tree.
    if (settings.mode != 3) {
        mode = Present(rootProperty_, kUseCaseMode2) ? 2 : 1;
    }
    info->SetMode(mode);
    info->SetJobId(static_cast<std::int32_t>(handle));
    info->SetSw(static_cast<std::int32_t>(settings.window));
    info->SetCr(static_cast<std::int32_t>(GetIntegerById(rootProperty_, kUseCaseCr)));
    info->SetDf(static_cast<std::int32_t>(index < divideFactors_.size() ? divideFactors_[index] : 3));
    info->SetDoBit(0, GetBooleanById(rootProperty_, kUseCaseDoBit0));
    // Bit 0 comes from an identifier of its own, so these six fill bits 1 to 6.
    for (std::uint32_t bit = 0; bit < kUseCaseDoBitCount; ++bit) {
        info->SetDoBit(bit + 1, GetBooleanById(rootProperty_, kUseCaseDoBits + bit));
    }
    record->Add(info);
    config.Save();
    return true;
}

void BusWatchOperation::RemoveUseCase(std::int32_t handle)
{
    OpenedSystraceConfig config(*this);
    BWUsecaseRecord* record = config.Manager() != nullptr ? config.Manager()->GetBusWatchUsecases() : nullptr;
    if (record == nullptr) {
        return;
    }
    record->Remove(static_cast<std::uint32_t>(handle));
    // Removing the entry changes the opened record; the save is what carries the change into the
    // stored configuration.
    config.Save();
}

}  // namespace TargetOperations
