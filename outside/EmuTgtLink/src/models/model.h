// A model of a debug cell on a processor of the simulation: the words of the
// cell's register block on a page of that processor, and what the cell does
// when they are read or written. The words themselves stay the simulated
// processor's memory (a word the model leaves alone is plain memory); the
// model is called once per word that an adapter call reads or writes.
//
// The registry (model_registry.h) owns every model, hooks it onto its
// processor and calls it with the registry's lock held, so a model runs on
// one thread at a time and may reach other models (the cell its trace output
// feeds) through the registry. A model derives from Model, overrides OnRead
// and OnWrite and, for what the control functions set and read by name,
// SetValue, GetValue, WriteData and ReadData; a kind is added to the table of
// model_kinds.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkModels.h"

namespace EmuTgtLinkSimulation {

class SimulatedTarget;
class ModelRegistry;

// The numbers a model is placed with: "name=value;name=value", each value
// decimal or 0x hexadecimal. Parse throws std::invalid_argument for a
// malformed text.
class ModelParameters {
public:
    static ModelParameters Parse(const std::string& text);

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    uint64_t Get(const std::string& name, uint64_t otherwise) const;
    // The same for a value that must fit a word; throws
    // std::invalid_argument when it does not.
    uint32_t GetWord(const std::string& name, uint32_t otherwise) const;

private:
    std::map<std::string, uint64_t> values_;
};

// Where a model sits.
struct ModelPlacement {
    std::shared_ptr<SimulatedTarget> target;
    std::string processor;
    uint16_t page = 0;
    uint64_t base = 0;
};

class Model {
public:
    // The words base to base + span - 4 of the page.
    Model(const ModelPlacement& placement, uint32_t span);
    virtual ~Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::string& Processor() const { return placement_.processor; }
    uint16_t Page() const { return placement_.page; }
    uint64_t Base() const { return placement_.base; }
    uint32_t Span() const { return span_; }
    SimulatedTarget& Target() const { return *placement_.target; }

    // Words past the block that the model answers as well (AnswerAlso): the
    // first and last offset from the base of each run of them.
    struct WordRun {
        uint32_t first;
        uint32_t last;
    };
    const std::vector<WordRun>& OtherWords() const { return otherWords_; }

    // Words of the block that the model answers by register name on its own
    // processor too: the registry hooks each name onto its word when it
    // places the model and adds the name to the processor's register set
    // (so that a closed set has it). None by default.
    struct RegisterWord {
        uint32_t offset;
        std::string name;
    };
    virtual std::vector<RegisterWord> RegistersByName() const;

    // An adapter's read or write of the word at the offset: the test's faults
    // and stuck writes first, then the cell's behaviour (OnRead, OnWrite;
    // in a strict model kEmuTgtLinkBusError for a word the cell does not
    // have), then the test's watch. A result other than 0 ends the adapter
    // call.
    int Read(uint32_t offset, uint32_t& value);
    int Write(uint32_t offset, uint32_t& value);

    // A strict model answers the bus error for a word of its block that its
    // cell does not have (HasWord), as the bus does; otherwise such a word
    // is plain memory.
    void SetStrict(bool strict) { strict_ = strict; }

    // From now on every read, or write, of the word fails with the result
    // (kEmuTgtLinkModelFailRead, kEmuTgtLinkModelFailWrite), or the next
    // count writes do not take (kEmuTgtLinkModelStick, count ~0u for all).
    // False for another kind.
    bool FailWord(uint32_t offset, int kind, uint32_t value);
    void Watch(EmuTgtLinkTest_ModelWatch_t read, EmuTgtLinkTest_ModelWatch_t write, void* context);

    // What the control functions set and read by name; false for a name the
    // model does not know.
    virtual bool SetValue(const std::string& name, uint64_t value);
    virtual bool GetValue(const std::string& name, uint64_t& value);
    virtual bool WriteData(const std::string& name, const std::vector<uint8_t>& data);
    virtual bool ReadData(const std::string& name, std::vector<uint8_t>& data);

    // Trace that a source connected to the model sends it (a core's trace
    // unit to its router); false when the model takes none, as a sink that
    // is not capturing.
    virtual bool ReceiveTrace(const std::vector<uint8_t>& bytes);

    // A read of a word that the model answers on another processor
    // (ModelRegistry::HookReads): value is what that processor stores.
    virtual int ReadAttached(uint16_t page, uint64_t address, uint32_t& value);

    // The word as the simulation stores it, past the model.
    uint32_t Word(uint32_t offset) const;
    void SetWord(uint32_t offset, uint32_t value);

protected:
    // A read of a word of the block: value holds the stored word, and what
    // the model leaves in it is what the read answers.
    virtual void OnRead(uint32_t offset, uint32_t& value);
    // A write that takes: value is what will be stored; the model may change
    // it and act on other words.
    virtual void OnWrite(uint32_t offset, uint32_t& value);
    // Whether the cell has a register at the offset; every word by default.
    virtual bool HasWord(uint32_t offset) const;

    // The model answers the words at base + first to base + last too,
    // outside its block: a cell whose few registers lie apart, or a window of
    // its own elsewhere. Called from the constructor.
    void AnswerAlso(uint32_t first, uint32_t last);
    void AnswerAlso(uint32_t offset) { AnswerAlso(offset, offset); }

private:
    const ModelPlacement placement_;
    const uint32_t span_;
    std::vector<WordRun> otherWords_;
    bool strict_ = false;
    std::map<uint32_t, int> failedReads_;
    std::map<uint32_t, int> failedWrites_;
    std::map<uint32_t, uint32_t> stuckWrites_;
    EmuTgtLinkTest_ModelWatch_t watchRead_ = nullptr;
    EmuTgtLinkTest_ModelWatch_t watchWrite_ = nullptr;
    void* watchContext_ = nullptr;
};

// Offsets first to last of a cell's registers, both included.
struct WordRange {
    uint32_t first;
    uint32_t last;
};

// Whether the offset is a word of one of the ranges.
template <std::size_t Count>
bool InRanges(uint32_t offset, const WordRange (&ranges)[Count])
{
    for (const WordRange& range : ranges) {
        if (range.first <= offset && offset <= range.last) {
            return true;
        }
    }
    return false;
}

// A value set by name that must fit a word (or be one of a few): true, with
// the word, when it does.
inline bool AsWord(uint64_t value, uint32_t& word, uint64_t most = 0xFFFFFFFF)
{
    if (value > most) {
        return false;
    }
    word = static_cast<uint32_t>(value);
    return true;
}

}  // namespace EmuTgtLinkSimulation
