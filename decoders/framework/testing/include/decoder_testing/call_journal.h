// The calls that recording fakes got, one line each. A fake keeps its own
// journal unless a test hands several fakes one journal, to see the order of
// the calls across them.
#pragma once

#include <string>
#include <vector>

namespace DecoderTesting {

class CallJournal {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

// What a recording fake holds: its own journal, or the one it shares.
class JournalingFake {
public:
    void ShareJournal(CallJournal& journal) { journal_ = &journal; }
    const std::vector<std::string>& Calls() const { return journal_->Lines(); }
    void ClearCalls() { journal_->Clear(); }

protected:
    JournalingFake() = default;
    JournalingFake(const JournalingFake&) = delete;
    JournalingFake& operator=(const JournalingFake&) = delete;
    ~JournalingFake() = default;

    void Record(std::string line) { journal_->Add(std::move(line)); }

private:
    CallJournal own_;
    CallJournal* journal_ = &own_;
};

}  // namespace DecoderTesting
