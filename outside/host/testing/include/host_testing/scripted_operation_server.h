// An operation server and its operations as a host's test meets them: what
// the server is asked and what its operations are told goes into one
// journal, and a script says how the next calls answer.
//
// The server's factories make the property kit's real properties (empty
// descriptions), each with one reference for the caller; the location
// properties keep their page. A new operation has one reference, the
// caller's; it holds the trees handed to its SetProperties (a reference
// each, null entries left out) and hands them out again through
// GetProperties; the Release that takes its count to 0 destroys it. The
// server itself belongs to whoever made it: its count is only counted.
//
// Journal lines, in call order:
//     CreateOperation <n> | CreateOperation null
//     CreateProperty <name> | CreateStringProperty <name> <text> |
//     CreateBooleanProperty <name> 0|1 | CreateIntegerProperty <name> <value> |
//     CreateLocationProperty <name> <address> <page> |
//     CreateLocationProperty2 <name> <address> <page>
//     Enable <n> 0|1
//     SetProperties <n> <count> <root names, - for null, comma-separated>
//     Release <n> <references left> | Release <n> <references left> threw
// with <n> the operation's number, from 1 for each server (and again from 1
// after a Reset).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TargetOperationsHost.h"

namespace HostTesting {

// How the server and its operations answer from now on.
struct OperationScript {
    // CreateOperation answers null.
    bool creationFails = false;
    // New operations offer IOperation only, without the IOperation6 face.
    bool withoutOperation6 = false;
    // What Enable answers, for either flag, after it has taken this long.
    bool enableAnswers = true;
    std::chrono::milliseconds enableDelay{0};
    // Release throws std::runtime_error once it has dropped its reference.
    bool releaseThrows = false;
    // SetProperties throws std::runtime_error once journaled, keeping the
    // trees it held.
    bool setPropertiesThrows = false;
};

// What the server and its operations share, kept while any of them lives.
class OperationJournal {
public:
    void Add(const std::string& line);
    std::vector<std::string> Lines() const;
    void Clear();

    OperationScript Script() const;
    void SetScript(const OperationScript& script);

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    OperationScript script_;
};

// An operation of the server: Face is TargetOperations::IOperation6, or
// TargetOperations::IOperation for one made without that face.
template <typename Face>
class ScriptedOperation;

class ScriptedOperationServer final : public TargetOperations::IOperationServer {
public:
    explicit ScriptedOperationServer(std::string name);
    ~ScriptedOperationServer() override;
    ScriptedOperationServer(const ScriptedOperationServer&) = delete;
    ScriptedOperationServer& operator=(const ScriptedOperationServer&) = delete;

    void SetScript(const OperationScript& script) { journal_->SetScript(script); }
    // The default script, an empty journal, and operations numbered from 1
    // again.
    void Reset();
    std::vector<std::string> Journal() const { return journal_->Lines(); }
    // The journal's lines that start with the text.
    std::vector<std::string> Journal(const std::string& start) const;
    void ClearJournal() { journal_->Clear(); }
    // The server's references, its maker's one included.
    unsigned References() const;

    unsigned AddRef() override;
    unsigned Release() override;
    void* QueryInterface(ReferenceCounting::_ClassID id) override;

    const char* GetServerName() override;
    TargetOperations::IOperation* CreateOperation() override;
    unsigned GetNumOperations() override;
    void GetOperations(TargetOperations::IOperation** operations) override;
    unsigned GetNumHaltingOperations() override;
    void GetHaltingOperations(TargetOperations::IOperation** operations) override;
    TargetOperations::IAttachableProperty* CreateLocationProperty2(const char* name, std::uint64_t location,
                                                                   unsigned page) override;
    TargetOperations::IAttachableProperty* CreateLocationProperty(const char* name, unsigned location,
                                                                  unsigned page) override;
    TargetOperations::IAttachableProperty* CreateStringProperty(const char* name, const char* value) override;
    TargetOperations::IAttachableProperty* CreateIntegerProperty(const char* name, std::uint64_t value) override;
    TargetOperations::IAttachableProperty* CreateBooleanProperty(const char* name, bool value) override;
    TargetOperations::IAttachableProperty* CreateProperty(const char* name) override;

private:
    const std::string name_;
    const std::shared_ptr<OperationJournal> journal_;
    mutable std::mutex lock_;
    unsigned references_ = 1;
    int operationsMade_ = 0;
};

}  // namespace HostTesting
