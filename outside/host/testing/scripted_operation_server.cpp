#include "host_testing/scripted_operation_server.h"

#include <stdexcept>
#include <thread>
#include <utility>

#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"

namespace HostTesting {

using ReferenceCounting::Held;
using TargetOperations::IAttachableProperty;
using TargetOperations::IOperation;
using TargetOperations::IOperation6;
using TargetOperations::IProperty;
using TargetOperations::NameAndDescription;

namespace {

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The attachable face of a property the kit has just made (no reference
// yet), with the caller's reference.
template <typename Made>
IAttachableProperty* WithReference(Made* made)
{
    if (made == nullptr) {
        return nullptr;
    }
    made->AddRef();
    auto* attachable = dynamic_cast<IAttachableProperty*>(made);
    if (attachable == nullptr) {
        made->Release();
    }
    return attachable;
}

}  // namespace

void OperationJournal::Add(const std::string& line)
{
    const std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(line);
}

std::vector<std::string> OperationJournal::Lines() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

void OperationJournal::Clear()
{
    const std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
}

OperationScript OperationJournal::Script() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return script_;
}

void OperationJournal::SetScript(const OperationScript& script)
{
    const std::lock_guard<std::mutex> hold(lock_);
    script_ = script;
}

// What both faces of operation do; the IOperation2 to IOperation6 members
// answer as an operation that is no counter, watchpoint or precise break.
template <typename Face>
class ScriptedOperationCore : public Face {
public:
    ScriptedOperationCore(std::shared_ptr<OperationJournal> journal, int number)
        : journal_(std::move(journal)), number_(std::to_string(number))
    {
    }

    unsigned AddRef() override
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return ++references_;
    }

    unsigned Release() override
    {
        unsigned left = 0;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            left = --references_;
        }
        const bool throws = journal_->Script().releaseThrows;
        journal_->Add("Release " + number_ + " " + std::to_string(left) + (throws ? " threw" : ""));
        if (left == 0) {
            delete this;
        }
        if (throws) {
            throw std::runtime_error("scripted release failure");
        }
        return left;
    }

    void* QueryInterface(ReferenceCounting::_ClassID) override { return nullptr; }

    unsigned GetNumProperties() override
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return static_cast<unsigned>(trees_.size());
    }

    void GetProperties(IProperty** properties) override
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (const Held<IProperty>& tree : trees_) {
            tree->AddRef();
            *properties++ = tree.get();
        }
    }

    void SetProperties(IProperty** properties, int count) override
    {
        std::string roots;
        std::vector<Held<IProperty>> kept;
        for (int index = 0; properties != nullptr && index < count; ++index) {
            IProperty* tree = properties[index];
            roots += (index == 0 ? "" : ",") + (tree != nullptr ? Text(tree->GetName()) : std::string("-"));
            if (tree != nullptr) {
                tree->AddRef();
                kept.emplace_back(tree);
            }
        }
        journal_->Add("SetProperties " + number_ + " " + std::to_string(count) + " " + roots);
        if (journal_->Script().setPropertiesThrows) {
            throw std::runtime_error("scripted SetProperties failure");
        }
        const std::lock_guard<std::mutex> hold(lock_);
        trees_.swap(kept);
    }

    bool IsEqual(TargetOperations::IPropertyDescribed* other) override { return other == this; }

    bool Enable(bool enable) override
    {
        journal_->Add("Enable " + number_ + (enable ? " 1" : " 0"));
        const OperationScript script = journal_->Script();
        std::this_thread::sleep_for(script.enableDelay);
        return script.enableAnswers;
    }
    bool HaltsTarget() override { return false; }
    IOperation* Clone() override { return nullptr; }
    bool IsPrecisePCBreak(std::uint32_t*) override { return false; }
    bool SetPrecisePCBreak(std::uint32_t) override { return false; }
    bool IsStillPresent() override { return true; }
    const char* GetLastError() override { return nullptr; }

protected:
    ~ScriptedOperationCore() override = default;

private:
    const std::shared_ptr<OperationJournal> journal_;
    const std::string number_;
    std::mutex lock_;
    unsigned references_ = 1;
    std::vector<Held<IProperty>> trees_;
};

template <>
class ScriptedOperation<IOperation> final : public ScriptedOperationCore<IOperation> {
public:
    using ScriptedOperationCore::ScriptedOperationCore;
};

template <>
class ScriptedOperation<IOperation6> final : public ScriptedOperationCore<IOperation6> {
public:
    using ScriptedOperationCore::ScriptedOperationCore;

    bool IsCounter() override { return false; }
    bool GetCounter(std::uint64_t*) override { return false; }
    bool SetCounter(std::uint64_t) override { return false; }
    bool HasSkipCount() override { return false; }
    bool CanDetectHalt() override { return false; }
    bool IsModifiableWhileRunning() override { return true; }
    bool IsWatchpoint(bool*, bool*) override { return false; }
    const char* GetLastError(bool* flag) override
    {
        if (flag != nullptr) {
            *flag = false;
        }
        return nullptr;
    }
    bool IsModifiableRegardlessOfExecution() override { return true; }
    bool IsPrecisePCBreak(std::uint64_t*) override { return false; }
    bool SetPrecisePCBreak(std::uint64_t) override { return false; }
    bool ChangeToCounter() override { return false; }
    unsigned NumAvailableCounterTypes() override { return 0; }
    void GetAvailableCounterTypes(const char**) override {}
    void SetCounterType(const char*) override {}
    const char* GetCounterType() override { return ""; }

    // IOperation's overloads stay visible beside IOperation4's and
    // IOperation5's.
    using ScriptedOperationCore::GetLastError;
    using ScriptedOperationCore::IsPrecisePCBreak;
    using ScriptedOperationCore::SetPrecisePCBreak;
};

ScriptedOperationServer::ScriptedOperationServer(std::string name)
    : name_(std::move(name)), journal_(std::make_shared<OperationJournal>())
{
}

ScriptedOperationServer::~ScriptedOperationServer() = default;

void ScriptedOperationServer::Reset()
{
    journal_->SetScript({});
    journal_->Clear();
    const std::lock_guard<std::mutex> hold(lock_);
    operationsMade_ = 0;
}

std::vector<std::string> ScriptedOperationServer::Journal(const std::string& start) const
{
    std::vector<std::string> lines;
    for (const std::string& line : journal_->Lines()) {
        if (line.compare(0, start.size(), start) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

unsigned ScriptedOperationServer::References() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return references_;
}

unsigned ScriptedOperationServer::AddRef()
{
    const std::lock_guard<std::mutex> hold(lock_);
    return ++references_;
}

unsigned ScriptedOperationServer::Release()
{
    const std::lock_guard<std::mutex> hold(lock_);
    return references_ > 0 ? --references_ : 0;
}

void* ScriptedOperationServer::QueryInterface(ReferenceCounting::_ClassID)
{
    return nullptr;
}

const char* ScriptedOperationServer::GetServerName()
{
    return name_.c_str();
}

IOperation* ScriptedOperationServer::CreateOperation()
{
    const OperationScript script = journal_->Script();
    if (script.creationFails) {
        journal_->Add("CreateOperation null");
        return nullptr;
    }
    int number = 0;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        number = ++operationsMade_;
    }
    journal_->Add("CreateOperation " + std::to_string(number));
    if (script.withoutOperation6) {
        return new ScriptedOperation<IOperation>(journal_, number);
    }
    return new ScriptedOperation<IOperation6>(journal_, number);
}

unsigned ScriptedOperationServer::GetNumOperations()
{
    return 0;
}

void ScriptedOperationServer::GetOperations(IOperation**) {}

unsigned ScriptedOperationServer::GetNumHaltingOperations()
{
    return 0;
}

void ScriptedOperationServer::GetHaltingOperations(IOperation**) {}

IAttachableProperty* ScriptedOperationServer::CreateLocationProperty2(const char* name, std::uint64_t location,
                                                                      unsigned page)
{
    journal_->Add("CreateLocationProperty2 " + Text(name) + " " + std::to_string(location) + " " +
                  std::to_string(page));
    return WithReference(
        TargetOperations::LocationProperty2::Construct(NameAndDescription(name, ""), location, page, 0));
}

IAttachableProperty* ScriptedOperationServer::CreateLocationProperty(const char* name, unsigned location,
                                                                     unsigned page)
{
    journal_->Add("CreateLocationProperty " + Text(name) + " " + std::to_string(location) + " " +
                  std::to_string(page));
    return WithReference(
        TargetOperations::LocationProperty::Construct(NameAndDescription(name, ""), location, page, 0));
}

IAttachableProperty* ScriptedOperationServer::CreateStringProperty(const char* name, const char* value)
{
    journal_->Add("CreateStringProperty " + Text(name) + " " + Text(value));
    return WithReference(TargetOperations::StringProperty::Construct(NameAndDescription(name, ""), value));
}

IAttachableProperty* ScriptedOperationServer::CreateIntegerProperty(const char* name, std::uint64_t value)
{
    journal_->Add("CreateIntegerProperty " + Text(name) + " " + std::to_string(value));
    return WithReference(TargetOperations::IntegerProperty::Construct(NameAndDescription(name, ""), value, false));
}

IAttachableProperty* ScriptedOperationServer::CreateBooleanProperty(const char* name, bool value)
{
    journal_->Add("CreateBooleanProperty " + Text(name) + (value ? " 1" : " 0"));
    return WithReference(TargetOperations::BooleanProperty::Construct(NameAndDescription(name, ""), value));
}

IAttachableProperty* ScriptedOperationServer::CreateProperty(const char* name)
{
    journal_->Add("CreateProperty " + Text(name));
    return WithReference(TargetOperations::Property::Construct(NameAndDescription(name, "")));
}

}  // namespace HostTesting
