/*
 * Routes trigger inputs to trigger outputs of the device's cross-trigger units over four channels,
 * as the items ticked in the property tree ask. The property database first supplies the units'
 * addresses, pages and lock values, which are kept in parallel tables. A programming run begins
 * with a clean-up that unlocks and acknowledges the units. An enable then gathers one gate word
 * per unit and trigger in memory, where bit n stands for channel n, and writes the registers only
 * after the tree has been walked. Routes are packed into property identifiers as 4-bit fields. A
 * failed write ends the run with an error text.
 */
#include "cross_trigger_fun.h"

#include <cstdio>

#include "HostTarget.h"
#include "evx_job_manager_interface.h"
#include "property_tree_helpers.h"
#include "setup_services.h"
#include "uLogLine.h"
#include "uLogManager.h"

namespace TargetOperations {

namespace {

using QX_KEL::uLogger;
using ReferenceCounting::Held;
using Registers = CrossTriggerRegisters;

constexpr const char* kSection = "Cross Trigger";
constexpr const char* kInternalErrorText = "CTI module internal error";
constexpr const char* kModifyMemoryText = "Modify memory failed";
constexpr const char* kWriteFailedText = "Memory write failed";
constexpr std::uint32_t kRegisterPage = 1;
constexpr std::uint32_t kBaseAddressBit = 0x80000000;
constexpr std::uint32_t kChannels = 4;
constexpr std::uint32_t kUnitPageMask = 0xFFFFF000;

// The kinds of the items, under their masks.
constexpr std::uint32_t kTriggerItemMask = 0xFF0F0000;
// The mask drops bits 20 to 23 as well as the low half, so 0x88010203 and 0x88110203 both count as
// input items.
constexpr std::uint32_t kInputItem = 0x88010000;
constexpr std::uint32_t kOutputItem = 0x88020000;
constexpr std::uint32_t kRouteItemMask = 0xFFFF0000;
constexpr std::uint32_t kSyncItemMask = 0xFF000000;
constexpr std::uint32_t kSyncItem = 0x8B000000;

// The 4-bit field of a word from that bit.
constexpr std::uint32_t Field(std::uint32_t word, unsigned bit)
{
    // Field(0x3120, 8) is 1: the shift leaves 0x31 and the mask keeps its lowest digit.
    return (word >> bit) & 0xF;
}

// The numbered name of a property of the database or the tree.
std::string Numbered(const char* stem, std::uint32_t number)
{
    char name[64];
    // Numbered("Unit Address", 3) gives "Unit Address 3". A longer stem would be cut to the
    // buffer, not overrun it.
    std::snprintf(name, sizeof name, "%s %u", stem, number);
    return name;
}

}  // namespace

CrossTriggerFun::CrossTriggerFun(OperationServer* server) : SubOperation(server)
{
    // Only a starting value: CleanUp reads the partner again on each run that gets past its own
    // checks, so a later change of partner is picked up.
    adapter_ = ServerSetupState().firstSmpPartner;
    // The process has one instance, always registered under this code.
    SetRegisteredId(CROSS_TRIGGER_MODULE);
}

IOperation* CrossTriggerFun::Clone()
{
    return MakeOrNull<CrossTriggerFun>(*this);
}

void CrossTriggerFun::InitFromPropertyDatabase(std::int32_t database)
{
    propertyDb_ = database;
    TakeRootFromDatabase(database);
    active_ = false;

    baseAddress_ = GetModuleBaseAddress();
    page_ = kRegisterPage;
    // A base address of 0 means the module has none of its own, and the database's is used
    // instead. The top bit is set on whichever was taken.
    if (baseAddress_ == 0) {
        GetLocationFromDatabase("Base Address", &baseAddress_, nullptr);
    }
    baseAddress_ |= kBaseAddressBit;

    unitCount = static_cast<std::uint32_t>(GetIntegerFromDatabase(database, "Total CTI"));
    QX_KEL::LogLineAt(1, uLogger::kMessage, "CrossTriggerFun: Total unit %d", static_cast<int>(unitCount));

    for (std::uint32_t unit = 0; unit < unitCount; ++unit) {
        const std::string name = Numbered("Unit Address", unit);
        Held<IProperty> property;
        if (!KitCall([&] { property.reset(GetPropertyFromDB(database, name.c_str())); }) || property == nullptr) {
            QX_KEL::LogLineAt(1, uLogger::kError, "CrossTriggerFun: Could not find the definition %s in KEB database",
                              name.c_str());
            // A skipped unit leaves the three tables shorter than unitCount. CleanUp compares the
            // two and refuses to program, because the later units would otherwise sit under the
            // wrong index.
            continue;
        }
        Held<ILocationProperty> location;
        KitCall([&] { location.reset(CastILocation(property.get())); });
        if (location == nullptr) {
            continue;
        }
        unsigned page = 0;
        const std::uint32_t address = location->GetValue(&page);
        const std::uint32_t lock =
            static_cast<std::uint32_t>(GetIntegerFromDatabase(database, Numbered("Unit Lock", unit).c_str()));
        // The three tables grow together, after everything that can skip a unit, so one index
        // gives the address, page and lock value of the same unit.
        unitAddresses.push_back(address);
        unitPages.push_back(page);
        unitLocks.push_back(lock);
        QX_KEL::LogLineAt(1, uLogger::kMessage, "CrossTriggerFun: Unit %d Address - 0x%x ; Page - 0x%x",
                          static_cast<int>(unit), address, page);
    }
}

bool CrossTriggerFun::WriteUnit(std::uint32_t address, std::uint32_t page, std::uint32_t value, bool cached)
{
    // WriteRegister reports success as 0; callers here test for true.
    return WriteRegister(&value, address, page, cached, 1) == 0;
}

std::string CrossTriggerFun::CleanUp()
{
    std::string result;
    if (server_ == nullptr) {
        return result;
    }
    // The gate tables are sized by unitCount but walked by the length of unitAddresses, so nothing
    // may be written unless the two agree.
    if (unitAddresses.size() != unitCount) {
        result = kInternalErrorText;
        QX_KEL::LogLineAt(1, uLogger::kError, "CrossTriggerFun: %s", result.c_str());
        return result;
    }
    adapter_ = ServerSetupState().firstSmpPartner;
    // No partner is not an error: the result stays empty, and Program tests adapter_ again to tell
    // this case from a finished clean-up. The return comes before the log is opened, so there is
    // none to close.
    if (adapter_ == nullptr) {
        return result;
    }
    OpenRegisterLog(kSection, false);
    // Every failure after the log is opened must leave through here, since this closes it. The
    // units already handled keep what was written to them.
    const auto fail = [&](const char* text, const char* format) {
        result = text;
        QX_KEL::LogLineAt(1, uLogger::kError, format, text);
        CloseDisableLog(kSection);
        return result;
    };
    for (std::size_t unit = 0; unit < unitAddresses.size(); ++unit) {
        const std::uint32_t base = unitAddresses[unit];
        const std::uint32_t page = unitPages[unit];
        int mapped = -1;
        try {
            mapped = adapter_->ModifyMemoryMap(base, Registers::kUnitSpan);
        } catch (...) {
            // An exception counts as a failed mapping, so the run still ends through fail and the
            // log does not stay open.
            mapped = -1;
        }
        if (mapped != 0) {
            return fail(kModifyMemoryText, "CrossTriggerFun: Error in CleanUp() - %s");
        }
        // The key goes in ahead of the unit's lock value and acknowledge. Program runs this
        // clean-up before it touches gates or control, so those writes come after the unlock too.
        if (!WriteUnit(base + Registers::kUnlock, page, Registers::kUnlockKey, true)) {
            return fail(kWriteFailedText, "CrossTriggerFun: Error 0 in CleanUp() - %s");
        }
        if (!WriteUnit(base + Registers::kLock, page, unitLocks[unit], true)) {
            return fail(kWriteFailedText, "CrossTriggerFun: Error 1 in CleanUp() - %s");
        }
        // The eight acknowledge bits are raised and then dropped, which leaves the register
        // written back to 0. The second write is tried only if the first succeeded. Unlike the
        // other writes to a unit, both pass false for cached.
        if (!WriteUnit(base + Registers::kAcknowledge, page, 0xFF, false) ||
            !WriteUnit(base + Registers::kAcknowledge, page, 0, false)) {
            return fail(kWriteFailedText, "CrossTriggerFun: Error 2 in CleanUp() - %s");
        }
    }
    CloseDisableLog(kSection);
    return result;
}

void CrossTriggerFun::SyncHook()
{
    // The error text is dropped here; a failure shows only in the log.
    CleanUp();
}

bool CrossTriggerFun::IsEnabled(std::uint32_t moduleCode)
{
    return moduleCode == CROSS_TRIGGER_MODULE && active_;
}

bool CrossTriggerFun::Program(bool enable, IProperty*, std::string& error)
{
    // Runs for a disable as well as an enable, and also refreshes adapter_, which the test below
    // depends on.
    error = CleanUp();
    if (!error.empty()) {
        return false;
    }
    // Without a server or a first SMP partner the clean-up wrote nothing,
    // and neither does the programming.
    if (server_ == nullptr || adapter_ == nullptr) {
        return true;
    }
    OpenRegisterLog(kSection, false);
    if (enable) {
        // Starts from all zeros, so routes of an earlier enable do not carry over. The words are
        // members because the Add methods fill them while walking the tree; they are emptied again
        // once written.
        inputGates.assign(static_cast<std::size_t>(unitCount) * Registers::kTriggers, 0);
        outputGates.assign(inputGates.size(), 0);
        std::uint32_t firstChannel = 0;
        auto* syncRoutes = dynamic_cast<Property*>(FindById(rootProperty_, kSyncRoutes));
        if (syncRoutes != nullptr && AddSyncRoutes(syncRoutes, 0)) {
            // Sync routes occupy channels 0 and 1, so the ordinary channels start at 2 to keep
            // from mixing with them. When no sync route is taken, all four channels are read from
            // the tree.
            firstChannel = 2;
            active_ = true;
        }
        for (std::uint32_t channel = firstChannel; channel < kChannels; ++channel) {
            if (ProgramChannel(channel)) {
                active_ = true;
            }
        }
        if (active_) {
            WriteGates(error);
        }
        inputGates.clear();
        outputGates.clear();
    } else {
        DisableUnits(error);
    }
    CloseDisableLog(kSection);
    return error.empty();
}

void CrossTriggerFun::DisableUnits(std::string& error)
{
    // Only the control register is cleared; the gate registers keep their values until the next
    // enable rewrites them. The first failure stops the loop, so later units are not reached.
    for (std::size_t unit = 0; unit < unitAddresses.size(); ++unit) {
        if (!WriteUnit(unitAddresses[unit] + Registers::kControl, unitPages[unit], 0, true)) {
            error = kWriteFailedText;
            QX_KEL::LogLineAt(1, uLogger::kError, "CrossTriggerFun: Error 3 in Enable() - %s", kWriteFailedText);
            return;
        }
    }
}

void CrossTriggerFun::WriteGates(std::string& error)
{
    // Sets the text but leaves the log open, as Program closes it after this method returns.
    const auto fail = [&](const char* format) {
        error = kWriteFailedText;
        QX_KEL::LogLineAt(1, uLogger::kError, format, kWriteFailedText);
    };
    for (std::size_t unit = 0; unit < unitAddresses.size(); ++unit) {
        const std::uint32_t base = unitAddresses[unit];
        const std::uint32_t page = unitPages[unit];
        bool anyGate = false;
        for (std::uint32_t trigger = 0; trigger < Registers::kTriggers; ++trigger) {
            const std::size_t index = unit * Registers::kTriggers + trigger;
            // Zero words are written too, which removes gates left in the unit by an earlier
            // enable. Gate registers are 4 bytes apart, so trigger 3 lies at offset 0xC from the
            // first.
            if (!WriteUnit(base + Registers::kInputGates + 4 * trigger, page, inputGates[index], true)) {
                fail("CrossTriggerFun: Error 4 in Enable() - %s");
                return;
            }
            if (!WriteUnit(base + Registers::kOutputGates + 4 * trigger, page, outputGates[index], true)) {
                fail("CrossTriggerFun: Error 5 in Enable() - %s");
                return;
            }
            anyGate = anyGate || inputGates[index] != 0 || outputGates[index] != 0;
        }
        // Control is set after all the gates of the unit are in place, and a unit without any
        // route is not switched on here.
        if (anyGate && !WriteUnit(base + Registers::kControl, page, 1, true)) {
            fail("CrossTriggerFun: Error 6 in Enable() - %s");
            return;
        }
    }
}

bool CrossTriggerFun::GateIndex(std::uint32_t unit, std::uint32_t trigger, std::size_t& index) const
{
    // A 4-bit field can hold up to 15, so numbers from the tree may lie beyond the unit or trigger
    // range. On false, index is left as it was. Unit 2, trigger 3 becomes 2 * kTriggers + 3.
    if (unit >= unitCount || trigger >= Registers::kTriggers) {
        return false;
    }
    index = static_cast<std::size_t>(unit) * Registers::kTriggers + trigger;
    return true;
}

bool CrossTriggerFun::ProgramChannel(std::uint32_t channel)
{
    if (jobManager_ == nullptr || rootProperty_ == nullptr) {
        return false;
    }
    const std::string name = Numbered("Channel", channel);
    auto* channelProperty = dynamic_cast<Property*>(jobManager_->FindProperty(rootProperty_, name.c_str()));
    if (channelProperty == nullptr) {
        return false;
    }
    // The identifier of the "Channel n" property tells how its children are packed, so each kind
    // needs its own decoder.
    switch (static_cast<std::uint32_t>(channelProperty->GetId())) {
    case kUnitRoutesChannel:
        return AddUnitRoutes(channelProperty, channel);
    case kCrossUnitRoutesChannel:
        return AddCrossUnitRoutes(channelProperty, channel);
    case kTriggerGroupsChannel: {
        // Both calls are made before the results are joined; writing them directly around || would
        // skip the outputs whenever an input was found.
        const bool inputs = AddGroupInputs(channelProperty, channel);
        const bool outputs = AddGroupOutputs(channelProperty, channel);
        return inputs || outputs;
    }
    default:
        return false;
    }
}

std::uint32_t CrossTriggerFun::GetSelectedState(IProperty* property)
{
    auto* kitProperty = dynamic_cast<Property*>(property);
    if (kitProperty == nullptr) {
        return 0;
    }
    const Held<IBooleanProperty> flag{CastIBoolean(property)};
    // The identifier itself is the route data, so a ticked item returns it whole. Anything
    // unticked or not boolean gives 0, which callers pass over as no route.
    return flag != nullptr && flag->GetValue() ? static_cast<std::uint32_t>(kitProperty->GetId()) : 0;
}

bool CrossTriggerFun::AddGroupInputs(IProperty* channelProperty, std::uint32_t channel)
{
    IProperty* group = FindById(channelProperty, kInputGroup);
    return group != nullptr && AddTriggerInputs(group, channel);
}

bool CrossTriggerFun::AddGroupOutputs(IProperty* channelProperty, std::uint32_t channel)
{
    IProperty* group = FindById(channelProperty, kOutputGroup);
    return group != nullptr && AddTriggerOutputs(group, channel);
}

bool CrossTriggerFun::AddTriggerInputs(IProperty* property, std::uint32_t channel)
{
    return AddTriggerItems(property, channel, kInputItem, inputGates);
}

bool CrossTriggerFun::AddTriggerOutputs(IProperty* property, std::uint32_t channel)
{
    return AddTriggerItems(property, channel, kOutputItem, outputGates);
}

// A single item counts as well as several: a group of one selected trigger
// is a route like any other.
bool CrossTriggerFun::AddTriggerItems(IProperty* property, std::uint32_t channel, std::uint32_t kind,
                                      std::vector<std::uint32_t>& gates)
{
    if (property == nullptr) {
        return false;
    }
    bool hit = false;
    for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*property)) {
        const std::uint32_t state = GetSelectedState(subProperty.get());
        // For 0x88010203 on channel 1, the unit is 2 and the trigger 3, and bit 0x2 is set in that
        // input's word. Units count from 0 here. A matching item out of range is dropped without
        // looking at its children.
        if ((state & kTriggerItemMask) == kind) {
            std::size_t index = 0;
            if (GateIndex(Field(state, 8), Field(state, 0), index)) {
                gates[index] |= 1u << channel;
                hit = true;
            }
        } else if (AddTriggerItems(subProperty.get(), channel, kind, gates)) {
            // Whatever is not a ticked item of this kind, plain groups included, is searched for
            // items further down, at any depth.
            hit = true;
        }
    }
    return hit;
}

bool CrossTriggerFun::AddUnitRoutes(IProperty* channelProperty, std::uint32_t channel)
{
    // Under this module code the same items take the channel's bit out instead of putting it in;
    // they count as a hit either way.
    const bool clear = GetModuleId() == SYNC_CLEAR_CODE;
    bool hit = false;
    for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*channelProperty)) {
        const std::uint32_t state = GetSelectedState(subProperty.get());
        // Units count from 1 in these identifiers and 0 means none. The test has to precede the
        // subtraction below, which would wrap on 0.
        if ((state & kRouteItemMask) != kUnitRoutesChannel || Field(state, 8) == 0) {
            continue;
        }
        const std::uint32_t unit = Field(state, 8) - 1;
        std::size_t input = 0;
        std::size_t output = 0;
        // Both ends are checked before either word changes, so a route is never half entered. A
        // low half of 0x0231 means unit 1, input 1 and output 3.
        if (!GateIndex(unit, Field(state, 0), input) || !GateIndex(unit, Field(state, 4), output)) {
            continue;
        }
        if (clear) {
            inputGates[input] &= ~(1u << channel);
            outputGates[output] &= ~(1u << channel);
        } else {
            inputGates[input] |= 1u << channel;
            outputGates[output] |= 1u << channel;
        }
        hit = true;
    }
    return hit;
}

bool CrossTriggerFun::AddCrossUnitRoutes(IProperty* channelProperty, std::uint32_t channel)
{
    bool hit = false;
    for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*channelProperty)) {
        const std::uint32_t state = GetSelectedState(subProperty.get());
        if ((state & kRouteItemMask) != kCrossUnitRoutesChannel) {
            continue;
        }
        std::size_t input = 0;
        std::size_t output = 0;
        // Each end names its own unit, counted from 0. A low half of 0x3120 joins input 0 of unit
        // 2 to output 1 of unit 3.
        if (!GateIndex(Field(state, 4), Field(state, 0), input) || !GateIndex(Field(state, 12), Field(state, 8), output)) {
            continue;
        }
        inputGates[input] |= 1u << channel;
        outputGates[output] |= 1u << channel;
        hit = true;
    }
    return hit;
}

bool CrossTriggerFun::AddSyncRoutes(IProperty* property, std::uint32_t baseChannel)
{
    bool hit = false;
    for (const Held<IProperty>& subProperty : EvxTrace::SubPropertiesOf(*property)) {
        const std::uint32_t state = GetSelectedState(subProperty.get());
        if ((state & kSyncItemMask) != kSyncItem || Field(state, 8) == 0) {
            continue;
        }
        const std::uint32_t unitA = Field(state, 8) - 1;
        const std::uint32_t input = Field(state, 0);
        std::size_t inputA = 0;
        std::size_t outputP = 0;
        std::size_t outputQ = 0;
        // Example: 0x8B230112 with base channel 0. Input 2 of unit 0 drives channel 0, which feeds
        // output 1 of unit 0. Output 3 of unit 0 listens on channel 1, driven by input 2 of unit
        // 1.
        if (!GateIndex(unitA, input, inputA) || !GateIndex(unitA, Field(state, 4), outputP) ||
            !GateIndex(unitA, Field(state, 16), outputQ)) {
            continue;
        }
        inputGates[inputA] |= 1u << baseChannel;
        outputGates[outputP] |= 1u << baseChannel;
        outputGates[outputQ] |= 1u << (baseChannel + 1);
        hit = true;
        std::size_t inputB = 0;
        // The second unit is optional. It shares the input number of the first, and the route
        // counts as a hit even when this field is 0 or out of range.
        if (Field(state, 20) != 0 && GateIndex(Field(state, 20) - 1, input, inputB)) {
            inputGates[inputB] |= 1u << (baseChannel + 1);
        }
    }
    return hit;
}

std::string CrossTriggerFun::GetRegisterName(std::uint32_t address)
{
    std::size_t unit = 0;
    // The low 12 bits are masked off before the comparison, so a unit is found only if its address
    // is aligned to 4 KB.
    while (unit < unitAddresses.size() && unitAddresses[unit] != (address & kUnitPageMask)) {
        ++unit;
    }
    // Every write of this module lies inside a unit; any other address has
    // no unit to name.
    if (unit == unitAddresses.size()) {
        return "Unknown";
    }
    const std::uint32_t offset = address - unitAddresses[unit];
    std::uint32_t index = 0;
    std::uint32_t named = offset;
    // The eight gate words are folded onto the first one, so that one case below serves them all.
    // Offset kInputGates + 8 on unit 0 gives index 2 and the name "CTI_0_CTIINEN_2".
    if (offset >= Registers::kInputGates && offset <= Registers::kInputGates + 0x1C) {
        named = Registers::kInputGates;
        index = (offset - Registers::kInputGates) / 4;
    } else if (offset >= Registers::kOutputGates && offset <= Registers::kOutputGates + 0x1C) {
        named = Registers::kOutputGates;
        index = (offset - Registers::kOutputGates) / 4;
    }
    char name[64];
    // The prefix is short enough to fit the buffer for any unit number, so its returned length is
    // also where the rest of the name starts.
    const int prefix = std::snprintf(name, sizeof name, "CTI_%d_", static_cast<int>(unit));
    char* rest = name + prefix;
    const std::size_t room = sizeof name - static_cast<std::size_t>(prefix);
    switch (named) {
    case Registers::kControl:
        std::snprintf(rest, room, "CNTL");
        break;
    case Registers::kLock:
        std::snprintf(rest, room, "LOCK");
        break;
    case Registers::kAcknowledge:
        std::snprintf(rest, room, "CTIINTACK_%u", index);
        break;
    case Registers::kApplicationClear:
        std::snprintf(rest, room, "CTIAPPCLEAR_%u", index);
        break;
    case Registers::kInputGates:
        std::snprintf(rest, room, "CTIINEN_%u", index);
        break;
    case Registers::kOutputGates:
        std::snprintf(rest, room, "CTIOUTEN%u", index);
        break;
    case Registers::kUnlock:
        std::snprintf(rest, room, "UNLOCK");
        break;
    default:
        std::snprintf(rest, room, "Unknown");
        break;
    }
    return name;
}

}  // namespace TargetOperations
