// The web trace service's client of the debug-tools library lumen. It
// registers itself with lumen's manager for the ids lumen's job manager gives
// CPU names, and turns lumen's job events into calls of a WebLMClientEventIf
// (the host event bridge): kind 0 is a CPU's pre-run, kind 3 an update of its
// jobs.
//
// Threads: the bridge calls Attach, Detach and Reattach under its own lock;
// lumen calls the event operations on its own threads. The names the client
// knows by id have a lock of their own, so that an event may come in while a
// CPU is attached. Destroying the client removes it from lumen's manager,
// which waits for an event being delivered to it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "lumen_job_manager.h"

// What the client tells of lumen's job events, with the name of the CPU.
class WebLMClientEventIf {
public:
    virtual void OnPreRun(const std::string& cpu) = 0;
    virtual void OnJobUpdate(const std::string& cpu) = 0;

protected:
    ~WebLMClientEventIf() = default;
};

class WebLMClientBase : public Qx::Kel::Lumen::LMClientBaseIF {
public:
    // The event interface is not owned and outlives the client.
    explicit WebLMClientBase(WebLMClientEventIf* events);
    ~WebLMClientBase() override;
    WebLMClientBase(const WebLMClientBase&) = delete;
    WebLMClientBase& operator=(const WebLMClientBase&) = delete;

    // The same client when the names are the same (a missing name is empty).
    bool operator==(const Qx::Kel::Lumen::LMClientBaseIF& other) const override;
    // The name (empty for null) and the value; true.
    bool LMMClientInit(const char* name, Qx::Kel::Lumen::lumenToolsJobIF::eJobType value) override;
    void RegisterForSystemEvents(const char* name, bool on) override;
    void RegisterForJobEvents() override;
    // Records the event and its value; true.
    bool OnSystemEvent(Qx::Kel::Lumen::lumenToolsMgrIF::eLumenEvent event, int value) override;
    // Kind 0 calls OnPreRun, kind 3 OnJobUpdate, with the name of the id (an
    // id never attached has the empty name); true.
    bool OnJobEvent(Qx::Kel::Lumen::JobMgrIF::eNotifyType kind, int id) override;
    int DoRunSetup() override;
    void EnableHalts() override;
    void DisableHalts() override;
    int HandleJobUpdate() override;
    int HandleHalt() override;
    int GetNotifyType() override;
    // -1.
    int GetJobNum() override;
    // Null for an empty name.
    const char* GetClientName() const override;
    bool OnSystemEvent(int event, int value) override;
    bool OnJobEvent(int kind, int id) override;

    // Keeps lumen's manager and job manager (not owned, either may be null),
    // then as LMMClientInit.
    bool Init(const char* name, std::int32_t value, Qx::Kel::Lumen::lumenToolsMgrIF* manager,
              Qx::Kel::Lumen::JobMgrIF* jobManager);

    // Registers the client with lumen's manager for the id of the CPU, once
    // per id; makeCurrent makes the CPU the current one. Throws WebLMError
    // "EVX not available" without lumen's interfaces, and what the job
    // manager throws for a CPU it does not know.
    void Attach(const std::string& cpu, bool makeCurrent);
    // Removes the client from lumen's manager for the id of the CPU; whether
    // ids remain attached. Throws as Attach.
    bool Detach(const std::string& cpu);
    // Registers the client again for the current id: the manager's result,
    // -1 without a current id. Throws as Attach.
    int Reattach();

    std::int32_t CurrentId() const { return currentId_; }
    const std::string& CurrentName() const { return currentName_; }
    bool IsAttached() const { return attached_; }
    bool WasReattached() const { return reattached_; }
    std::int32_t Value() const { return value_; }
    // The kind and value of the last system event.
    std::uint32_t LastSystemEvent() const { return lastSystemEvent_; }
    std::uint32_t LastSystemEventValue() const { return lastSystemEventValue_; }

private:
    // Throws WebLMError "EVX not available" without both of lumen's
    // interfaces.
    void RequireLumen() const;
    std::string NameOf(std::int32_t id);

    WebLMClientEventIf* events_;
    std::mutex namesLock_;
    std::map<std::int32_t, std::string> namesById_;
    Qx::Kel::Lumen::lumenToolsMgrIF* manager_ = nullptr;
    Qx::Kel::Lumen::JobMgrIF* jobManager_ = nullptr;
    std::string name_;
    std::uint32_t lastSystemEvent_ = 0;
    std::uint32_t lastSystemEventValue_ = 0;
    std::int32_t value_ = 0;
    std::string currentName_;
    std::int32_t currentId_ = -1;
    std::set<std::int32_t> attachedIds_;
    bool attached_ = false;
    bool reattached_ = false;
};
