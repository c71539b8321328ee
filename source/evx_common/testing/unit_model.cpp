#include "evx_testing/unit_model.h"

#include <algorithm>

#include "EmuTgtLinkTesting.h"

namespace evx_testing {

namespace {

constexpr std::uint32_t kControlBits = 0xFFFF0000;
constexpr std::uint32_t kIarReset = 0x80000000;

}  // namespace

unit_words unit_model::q5_words(std::uint64_t base)
{
    return {base + 0x01BC0020, base + 0x01BC0024, base + 0x01BC002C, false};
}

unit_words unit_model::q9_words(std::uint64_t unit_base)
{
    return {unit_base + 0x20, unit_base + 0x24, unit_base + 0x04, true};
}

unit_model::unit_model(std::string processor, std::uint16_t page, const unit_words& words)
    : processor_(std::move(processor)), page_(page), words_(words)
{
    for (const std::uint64_t address : {words.iar_add, words.iar_dat, words.ownership}) {
        hooks_.push_back(
            EmuTgtLinkTesting::AddHook(processor_.c_str(), page, address, address, &on_read, &on_write, this));
    }
}

unit_model::~unit_model()
{
    for (const int hook : hooks_) {
        EmuTgtLinkTesting::RemoveHook(processor_.c_str(), hook);
    }
}

bool unit_model::attached() const
{
    return std::none_of(hooks_.begin(), hooks_.end(), [](int hook) { return hook < 0; });
}

std::uint32_t unit_model::unit_register(std::uint32_t index) const
{
    const auto found = registers_.find(index);
    return found != registers_.end() ? found->second : 0;
}

void unit_model::set_unit_register(std::uint32_t index, std::uint32_t value)
{
    registers_[index] = value;
}

int unit_model::resets() const
{
    return static_cast<int>(std::count(controlWrites_.begin(), controlWrites_.end(), kIarReset));
}

void unit_model::set_counter_status(int counter, bool set)
{
    const std::uint32_t bit = 1u << (24 + 2 * counter);
    counterStatus_ = set ? counterStatus_ | bit : counterStatus_ & ~bit;
}

std::uint32_t unit_model::ownership() const
{
    if (scriptedOwnership_) {
        return *scriptedOwnership_;
    }
    if (words_.ownership_state_in_bits_2_1) {
        return ((ownershipRequest_ & 0x3) << 1) | (ownershipRequest_ & 0x1);
    }
    return ownershipRequest_;
}

void unit_model::script_ownership(std::optional<std::uint32_t> value)
{
    scriptedOwnership_ = value;
}

std::uint32_t unit_model::brken() const
{
    return static_cast<std::uint32_t>(cpu_register("BRKEN"));
}

void unit_model::set_brken(std::uint32_t value)
{
    set_cpu_register("BRKEN", value);
}

std::uint64_t unit_model::cpu_register(const char* name) const
{
    std::uint64_t value = 0;
    EmuTgtLinkTesting::GetRegister(processor_.c_str(), name, &value);
    return value;
}

void unit_model::set_cpu_register(const char* name, std::uint64_t value)
{
    EmuTgtLinkTesting::SetRegister(processor_.c_str(), name, value);
}

std::uint32_t unit_model::memory_word(std::uint64_t address) const
{
    std::uint32_t value = 0;
    EmuTgtLinkTesting::Peek(processor_.c_str(), page_, address, &value);
    return value;
}

void unit_model::set_memory_word(std::uint64_t address, std::uint32_t value)
{
    EmuTgtLinkTesting::Poke(processor_.c_str(), page_, address, value);
}

int unit_model::on_read(void* context, std::uint16_t, std::uint64_t address, std::uint32_t* value)
{
    const auto& model = *static_cast<const unit_model*>(context);
    if (address == model.words_.iar_add) {
        *value = model.counterStatus_;
    } else if (address == model.words_.iar_dat) {
        *value = model.unit_register(model.selected_);
    } else {
        *value = model.ownership();
    }
    return 0;
}

int unit_model::on_write(void* context, std::uint16_t, std::uint64_t address, std::uint32_t* value)
{
    auto& model = *static_cast<unit_model*>(context);
    if (address == model.words_.iar_add) {
        if ((*value & kControlBits) != 0) {
            model.controlWrites_.push_back(*value);
            if (*value == kIarReset) {
                model.selected_ = 0;
            }
        } else {
            model.selected_ = *value;
        }
    } else if (address == model.words_.iar_dat) {
        model.registers_[model.selected_] = *value;
        model.indirectWrites_.emplace_back(model.selected_, *value);
    } else {
        model.ownershipRequest_ = *value;
    }
    return 0;
}

}  // namespace evx_testing
