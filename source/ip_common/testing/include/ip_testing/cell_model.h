// Models of the debug cells for tests, each attached to a processor of the
// simulated target-access library (EmuTgtLinkTesting.h) through its memory
// hooks, over the cell's register block on a page. A word that a model does
// not describe stays plain simulated memory; the simulation's own faults
// strike before a model sees an access, and its access log shows what a
// driver did.
//
// Every model can fail the reads or writes of a word and let writes not
// take (the word keeps its value). The cells themselves are in
// coresight_cell_model.h (lock, identity, claim tags; replicator, funnel),
// gtc_model.h, ownership_model.h, partition_model.h and tallyset_model.h;
// add a new cell beside them, derived from CellModel.
//
// Reset the processor before attaching a model (a reset drops the hooks):
//
//     ASSERT_TRUE(EmuTgtLinkTesting::Reset(processor));
//     IpTesting::TraceFunnelModel funnel(processor, page, base, 8);
//     funnel.FailWrites(IpTesting::TraceFunnelModel::kCtrl);
//
// A model detaches when it goes and stays where it was made (the hooks
// point at it). Used on the test's thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace IpTesting {

// What a failing access answers unless the test names another result.
constexpr int kModelFault = 0x7E;

class CellModel {
public:
    static constexpr unsigned kAlways = ~0u;

    // Hooks the words base to base + span - 4 of the page.
    CellModel(std::string processor, uint16_t page, uint64_t base, uint32_t span);
    virtual ~CellModel();
    CellModel(const CellModel&) = delete;
    CellModel& operator=(const CellModel&) = delete;

    // Whether the simulation took the hooks.
    bool Attached() const { return hook_ > 0; }
    const char* Processor() const { return processor_.c_str(); }
    uint16_t Page() const { return page_; }
    uint64_t Base() const { return base_; }

    // The word as the simulation stores it, read or set past the model.
    uint32_t Word(uint32_t offset) const;
    void SetWord(uint32_t offset, uint32_t value);

    // From now on every read, or write, of the word fails with the result
    // and changes nothing.
    void FailReads(uint32_t offset, int result = kModelFault);
    void FailWrites(uint32_t offset, int result = kModelFault);
    // The next count writes of the word do not take: they succeed, and the
    // word and the model's state stay as they were.
    void Stick(uint32_t offset, unsigned count = kAlways);

protected:
    // What a hook does with one read or write of the word at the offset:
    // the faults and stuck writes above, then OnRead or OnWrite. A model
    // that also answers on another path (by register name) calls these.
    int ReadWord(uint32_t offset, uint32_t& value);
    int WriteWord(uint32_t offset, uint32_t& value);

    // A read of a word of the block: value holds the stored word, and what
    // the model leaves in it is what the read answers.
    virtual void OnRead(uint32_t offset, uint32_t& value);
    // A write that takes: value is what will be stored; the model may change
    // it and act on other words.
    virtual void OnWrite(uint32_t offset, uint32_t& value);

private:
    static int ReadHook(void* context, uint16_t page, uint64_t address, uint32_t* value);
    static int WriteHook(void* context, uint16_t page, uint64_t address, uint32_t* value);

    const std::string processor_;
    const uint16_t page_;
    const uint64_t base_;
    int hook_ = -1;
    std::map<uint32_t, int> failedReads_;
    std::map<uint32_t, int> failedWrites_;
    std::map<uint32_t, unsigned> stuckWrites_;
};

}  // namespace IpTesting
