// Faces of the debug cells' models for tests. Each face places a model of
// the simulated target-access library (EmuTgtLinkTesting.h, where the kinds
// and their values are described) over the cell's register block on a page
// of a simulated processor, and removes it when it goes; its methods set and
// read the model through the library's controls. A word that a model does
// not describe stays plain simulated memory; the simulation's own faults
// strike before a model sees an access, and its access log shows what a
// driver did.
//
// Every face can fail the reads or writes of a word and let writes not take
// (the word keeps its value). The cells themselves are in
// coresight_cell_model.h (lock, identity, claim tags; replicator, funnel,
// cross-trigger interface), gtc_model.h, ownership_model.h,
// partition_model.h, tallyset_model.h, tbr_model.h, tpiu_model.h and the
// system-trace models; a test derives from CellModel for a cell of its own
// and gives it behaviour in OnRead and OnWrite, which run after the model's.
//
// Reset the processor before making a face (a reset removes the models):
//
//     ASSERT_TRUE(EmuTgtLinkTesting::Reset(processor));
//     IpTesting::TraceFunnelModel funnel(processor, page, base, 8);
//     funnel.FailWrites(IpTesting::TraceFunnelModel::kCtrl);
//
// A face stays where it was made (the model's watch points at it).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "EmuTgtLinkModels.h"

namespace IpTesting {

// What a failing access answers unless the test names another result.
constexpr int kModelFault = kEmuTgtLinkModelFault;

class CellModel {
public:
    static constexpr unsigned kAlways = ~0u;

    // Plain words base to base + span - 4 of the page.
    CellModel(std::string processor, uint16_t page, uint64_t base, uint32_t span)
        : CellModel(std::move(processor), page, base, "cell", EmuTgtLinkTesting::ModelParameterText({{"span", span}}))
    {
    }
    virtual ~CellModel() { EmuTgtLinkTesting::WatchModel(model_.Id(), nullptr, nullptr, nullptr); }
    CellModel(const CellModel&) = delete;
    CellModel& operator=(const CellModel&) = delete;

    // Whether the simulation placed the model.
    bool Attached() const { return model_.Placed(); }
    // The model's id, by which other models reach it.
    int Id() const { return model_.Id(); }
    const char* Processor() const { return processor_.c_str(); }
    uint16_t Page() const { return page_; }
    uint64_t Base() const { return base_; }

    // The word as the simulation stores it, read or set past the model.
    uint32_t Word(uint32_t offset) const
    {
        uint32_t value = 0;
        EmuTgtLinkTesting::Peek(processor_.c_str(), page_, base_ + offset, &value);
        return value;
    }
    void SetWord(uint32_t offset, uint32_t value)
    {
        EmuTgtLinkTesting::Poke(processor_.c_str(), page_, base_ + offset, value);
    }

    // From now on every read, or write, of the word fails with the result
    // and changes nothing.
    void FailReads(uint32_t offset, int result = kModelFault)
    {
        EmuTgtLinkTesting::FailModelWord(Id(), offset, kEmuTgtLinkModelFailRead, static_cast<uint32_t>(result));
    }
    void FailWrites(uint32_t offset, int result = kModelFault)
    {
        EmuTgtLinkTesting::FailModelWord(Id(), offset, kEmuTgtLinkModelFailWrite, static_cast<uint32_t>(result));
    }
    // The next count writes of the word do not take: they succeed, and the
    // word and the model's state stay as they were.
    void Stick(uint32_t offset, unsigned count = kAlways)
    {
        EmuTgtLinkTesting::FailModelWord(Id(), offset, kEmuTgtLinkModelStick, count);
    }

protected:
    // A model of the kind with the parameters.
    CellModel(std::string processor, uint16_t page, uint64_t base, const char* kind, const std::string& parameters)
        : processor_(std::move(processor)), page_(page), base_(base),
          model_(processor_.c_str(), kind, page, base, parameters)
    {
        EmuTgtLinkTesting::WatchModel(model_.Id(), &ReadWatch, &WriteWatch, this);
    }

    // A value of the model by name, set or read.
    void SetValue(const char* name, uint64_t value) const { model_.SetValue(name, value); }
    uint64_t Value(const char* name) const { return model_.Value(name); }

    // A read of a word of the block, after the model's own behaviour: value
    // holds what the read answers so far, and what the face leaves in it is
    // what the read answers.
    virtual void OnRead(uint32_t, uint32_t&) {}
    // A write that takes, after the model's own behaviour: value is what
    // will be stored; the face may change it and act on other words.
    virtual void OnWrite(uint32_t, uint32_t&) {}

private:
    static int ReadWatch(void* context, uint32_t offset, uint32_t* value)
    {
        static_cast<CellModel*>(context)->OnRead(offset, *value);
        return 0;
    }
    static int WriteWatch(void* context, uint32_t offset, uint32_t* value)
    {
        static_cast<CellModel*>(context)->OnWrite(offset, *value);
        return 0;
    }

    const std::string processor_;
    const uint16_t page_;
    const uint64_t base_;
    const EmuTgtLinkTesting::PlacedModel model_;
};

}  // namespace IpTesting
