/*
 * Parses the parameter text of a placement and carries out the part of an access that models have
 * in common. Read and Write pass each access through the test's faults, the strict check, the
 * cell's own hook and the test's watch, in that order, and the first failure ends it. Word and
 * SetWord go straight to the simulated processor's memory, so a hook can use them without setting
 * off faults, hooks or watches. The remaining virtual methods are defaults that refuse or do
 * nothing.
 */
#include "models/model.h"

#include <algorithm>
#include <stdexcept>

#include "simulated_target.h"

namespace EmuTgtLinkSimulation {

namespace {

// A stick count that is not used up.
constexpr uint32_t kAllWrites = ~0u;

uint64_t ParseNumber(const std::string& text)
{
    // Base 0 lets stoull take 0x10 as 16. It stops at the first character it cannot use, so "12k"
    // would pass as 12 without the comparison of used with the length.
    std::size_t used = 0;
    const uint64_t value = std::stoull(text, &used, 0);
    if (used != text.size()) {
        throw std::invalid_argument("not a number: \"" + text + "\"");
    }
    return value;
}

}  // namespace

ModelParameters ModelParameters::Parse(const std::string& text)
{
    ModelParameters parameters;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        // After the last item this is one past the end of the text, which ends the loop. Empty
        // items, as in "a=1;;b=2" or after a closing semicolon, are skipped.
        start = end + 1;
        if (item.empty()) {
            continue;
        }
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw std::invalid_argument("malformed model parameter \"" + item + "\"");
        }
        try {
            // A name given twice keeps its last value.
            parameters.values_[item.substr(0, equals)] = ParseNumber(item.substr(equals + 1));
        } catch (const std::logic_error&) {
            // stoull's invalid_argument and out_of_range are both logic_errors, so a number too
            // large for 64 bits is reported like any malformed item.
            throw std::invalid_argument("malformed model parameter \"" + item + "\"");
        }
    }
    return parameters;
}

uint64_t ModelParameters::Get(const std::string& name, uint64_t otherwise) const
{
    const auto found = values_.find(name);
    return found != values_.end() ? found->second : otherwise;
}

uint32_t ModelParameters::GetWord(const std::string& name, uint32_t otherwise) const
{
    uint32_t word = 0;
    if (!AsWord(Get(name, otherwise), word)) {
        throw std::invalid_argument("the model parameter " + name + " does not fit a word");
    }
    return word;
}

Model::Model(const ModelPlacement& placement, uint32_t span) : placement_(placement), span_(span) {}

int Model::Read(uint32_t offset, uint32_t& value)
{
    const auto failed = failedReads_.find(offset);
    if (failed != failedReads_.end()) {
        // value is left untouched, and neither OnRead nor the watch runs.
        return failed->second;
    }
    if (strict_ && !HasWord(offset)) {
        return kEmuTgtLinkBusError;
    }
    OnRead(offset, value);
    // The watch comes last and gets a pointer to the answer, so it sees what OnRead left and can
    // change it.
    return watchRead_ != nullptr ? watchRead_(watchContext_, offset, &value) : 0;
}

int Model::Write(uint32_t offset, uint32_t& value)
{
    const auto failed = failedWrites_.find(offset);
    if (failed != failedWrites_.end()) {
        return failed->second;
    }
    if (strict_ && !HasWord(offset)) {
        return kEmuTgtLinkBusError;
    }
    const auto stuck = stuckWrites_.find(offset);
    // With a count of 2, two writes report success and leave the word as it was, and the third
    // takes. OnWrite and the watch do not run for a stuck write.
    if (stuck != stuckWrites_.end() && stuck->second > 0) {
        if (stuck->second != kAllWrites) {
            --stuck->second;
        }
        // The caller stores value afterwards, so handing back the stored word leaves memory
        // unchanged.
        value = Word(offset);
        return 0;
    }
    OnWrite(offset, value);
    return watchWrite_ != nullptr ? watchWrite_(watchContext_, offset, &value) : 0;
}

bool Model::FailWord(uint32_t offset, int kind, uint32_t value)
{
    switch (kind) {
    case kEmuTgtLinkModelFailRead:
        failedReads_[offset] = static_cast<int>(value);
        return true;
    case kEmuTgtLinkModelFailWrite:
        failedWrites_[offset] = static_cast<int>(value);
        return true;
    case kEmuTgtLinkModelStick:
        // Replaces the count still left; 0 lets writes take again.
        stuckWrites_[offset] = value;
        return true;
    default:
        return false;
    }
}

void Model::Watch(EmuTgtLinkTest_ModelWatch_t read, EmuTgtLinkTest_ModelWatch_t write, void* context)
{
    watchRead_ = read;
    watchWrite_ = write;
    watchContext_ = context;
}

bool Model::SetValue(const std::string&, uint64_t)
{
    return false;
}

bool Model::GetValue(const std::string&, uint64_t&)
{
    return false;
}

bool Model::WriteData(const std::string&, const std::vector<uint8_t>&)
{
    return false;
}

bool Model::ReadData(const std::string&, std::vector<uint8_t>&)
{
    return false;
}

bool Model::ReceiveTrace(const std::vector<uint8_t>&)
{
    return false;
}

std::vector<Model::RegisterWord> Model::RegistersByName() const
{
    return {};
}

int Model::ReadAttached(uint16_t, uint64_t, uint32_t&)
{
    return 0;
}

uint32_t Model::Word(uint32_t offset) const
{
    return placement_.target->Peek(placement_.page, placement_.base + offset);
}

void Model::SetWord(uint32_t offset, uint32_t value)
{
    placement_.target->Poke(placement_.page, placement_.base + offset, value);
}

void Model::OnRead(uint32_t, uint32_t&) {}

void Model::OnWrite(uint32_t, uint32_t&) {}

bool Model::HasWord(uint32_t) const
{
    return true;
}

void Model::AnswerAlso(uint32_t first, uint32_t last)
{
    const bool known = std::any_of(otherWords_.begin(), otherWords_.end(),
                                   [&](const WordRun& run) { return run.first == first && run.last == last; });
    // Drops a run that starts inside the block, is reversed or is already listed with the same
    // bounds. With a span of 4, offset 0 is ignored and 0x20 is added; runs that merely overlap
    // are both kept.
    if (first >= span_ && first <= last && !known) {
        otherWords_.push_back({first, last});
    }
}

}  // namespace EmuTgtLinkSimulation
