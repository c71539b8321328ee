// The platform database read from evx_trace_platform.xml: device entries
// (name, platform, support, id and mask) and component entries (name and
// identifier fields), kept in file order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "id_layouts.h"
#include "platform_database.h"

namespace EvxTrace {

class mydevice_t : public Database_t::Device_t {
public:
    // Support and platform come from the enclosing platform entry.
    mydevice_t(bool supported, const std::string& platform) : supported_(supported), platform_(platform) {}

    bool IsSupported() const override { return supported_; }
    const char* GetPlatform() const override { return platform_.c_str(); }
    const char* GetName() const override { return name_.c_str(); }
    uint32_t GetId() const { return id_; }
    uint32_t GetMask() const { return mask_; }

    void SetName(const std::string& name)
    {
        name_ = name;
        nameSet_ = true;
    }
    void SetId(uint32_t id)
    {
        id_ = id;
        idSet_ = true;
    }
    void SetMask(uint32_t mask)
    {
        mask_ = mask;
        maskSet_ = true;
    }

    // Name, id and mask have all been read.
    bool IsComplete() const { return nameSet_ && idSet_ && maskSet_; }
    bool Matches(uint32_t deviceId) const { return (deviceId & mask_) == id_; }

private:
    bool supported_;
    std::string platform_;
    std::string name_;
    uint32_t id_ = 0;
    uint32_t mask_ = 0;
    bool nameSet_ = false;
    bool idSet_ = false;
    bool maskSet_ = false;
};

class mycomponent_t : public Database_t::Component_t {
public:
    // The family comes from the enclosing family entry.
    explicit mycomponent_t(int family) : family_(family) {}

    const char* GetName() const override { return name_.c_str(); }
    int GetFamily() const { return family_; }
    int GetSubfamily() const { return subfamily_; }
    int GetRevision() const { return revision_; }
    int GetType() const { return type_; }

    void SetName(const std::string& name)
    {
        name_ = name;
        nameSet_ = true;
    }
    void SetSubfamily(int subfamily)
    {
        subfamily_ = subfamily;
        subfamilySet_ = true;
    }
    void SetRevision(int revision)
    {
        revision_ = revision;
        revisionSet_ = true;
    }
    void SetType(int type)
    {
        type_ = type;
        typeSet_ = true;
    }

    // Name, subfamily, revision and type have all been read.
    bool IsComplete() const { return nameSet_ && subfamilySet_ && revisionSet_ && typeSet_; }
    // Family (bits 31-22), subfamily (21-10) and revision (7-3) must agree;
    // the other bits and the type take no part.
    bool Matches(uint32_t componentId) const
    {
        using namespace QX_KEL::ProcessorId;
        return static_cast<int>(kFamily.Get(componentId)) == family_ &&
               static_cast<int>(kSubfamily.Get(componentId)) == subfamily_ &&
               static_cast<int>(kRevision.Get(componentId)) == revision_;
    }

private:
    std::string name_;
    int family_;
    int subfamily_ = 0;
    int revision_ = 0;
    int type_ = 0;
    bool nameSet_ = false;
    bool subfamilySet_ = false;
    bool revisionSet_ = false;
    bool typeSet_ = false;
};

class database_t : public Database_t {
public:
    // Reads the file once: true when it was parsed without errors. After a
    // failure the lists keep what was read before it.
    bool Initialize();

    Device_t* LookupDevice(uint32_t deviceId) override;
    Component_t* LookupComponent(uint32_t componentId) override;

    bool AddDevice(std::unique_ptr<mydevice_t> device);
    bool AddComponent(std::unique_ptr<mycomponent_t> component);

private:
    bool loaded_ = false;
    std::vector<std::unique_ptr<mydevice_t>> devices_;
    std::vector<std::unique_ptr<mycomponent_t>> components_;
};

}  // namespace EvxTrace
