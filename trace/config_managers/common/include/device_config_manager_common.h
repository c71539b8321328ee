// What the configuration managers of both libraries share: the CPU they were
// made for, the host's file handler, the link to the live system through the
// PipeFactory library, and the program (out) file of each CPU of the live
// system.
//
// CDeviceConfigManagerCommon holds the members and operations; it is no
// CDeviceConfigManager itself. DeviceConfigManagerBase<Interface> joins it
// to the interface a manager implements (CDeviceConfigManager, or an
// interface derived from it) and answers slots 1, 2 and 7; the manager
// implements the other slots.
//
// The "DCM_COMMON" trace-data-file section (LoadCommonSection,
// SaveCommonSection, CheckOutFiles) is compiled into the library
// qx_config_manager_common_section, which only the system-trace manager's
// library links.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_config_manager.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelServer;
class CPipeFactory;

// A CPU's program file and the time of its last change (seconds since 1970;
// 0 when the file's status could not be read).
struct OutFileRecord {
    std::string path;
    std::int64_t modificationTime = 0;
};

// The tolerant CPU-name match: true when the known name contains, ignoring
// letter case, some tail of the wanted name, the longest tried first. The
// last tail is the wanted name's last character, so "xyz9" finds "cpu9"; an
// empty wanted name matches nothing here (GetOutFile finds the first CPU for
// it, since every name contains the empty text).
bool MatchCpuName(const std::string& knownName, const std::string& wantedName);

class CDeviceConfigManagerCommon {
public:
    CDeviceConfigManagerCommon(const CDeviceConfigManagerCommon&) = delete;
    CDeviceConfigManagerCommon& operator=(const CDeviceConfigManagerCommon&) = delete;

    // Slot 1: the handler (not owned; null allowed) replaces the previous one.
    void SetEvents(CDeviceConfigEvents* events) { events_ = events; }
    // Slot 2: the id and the silicon revision (the record's first and
    // seventh 32-bit fields) and the name of the CPU. A creator that passed
    // only the name never asks for them.
    bool CpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) const;
    // Slot 7: the CPU's program file, found by exact name, by a CPU name
    // holding the wanted one, then by MatchCpuName; a CPU known nowhere is
    // asked of the host's handler ("Application for " and the name). False
    // when the handler gives no file whose status can be read.
    bool OutFile(const std::string& cpuName, std::string& path);

    // The lists, in step (entry i of the records belongs to CPU name i).
    const std::vector<std::string>& CpuNames() const { return cpuNames_; }
    const std::vector<std::unique_ptr<OutFileRecord>>& OutFiles() const { return outFiles_; }

protected:
    // The record begins with the pointer to the CPU's name; neither it nor
    // the chip-identification object (null allowed) is owned. Runs the
    // module's trace-logging set-up; nothing here fails.
    CDeviceConfigManagerCommon(const char* const* cpuRecord, CChipIdLookup* identifier);
    // Gives the channel server back to the pipe factory, the factory back to
    // its library, and unloads it; failures are dropped.
    ~CDeviceConfigManagerCommon();

    // The CPU's name; "" when the record names none.
    std::string CpuName() const;

    // Makes sure a channel server of the live system is held: loads
    // PipeFactory, makes the factory (not again once held) and joins the
    // channel server that already exists, never making one. True when one is
    // held; a successful attach marks the manager live.
    bool AttachChannelServer();
    // Brings the CPU names and their program files up to date from the
    // channel server. False without a channel server or when it throws an
    // error object; the entries updated before stay.
    bool RefreshFromLiveSystem();

    // Qx::Kel::Trace::kFormattedCompressed only: replaces the lists with the
    // "DCM_COMMON" section of the trace data file, checks the files, and lets
    // the chip-identification object load its own sections. False for
    // another kind or a file that is no trace data file; errors of the file
    // operations pass on.
    bool LoadCommonSection(const std::string& file, std::int32_t kind);
    // The identification's sections, then the "DCM_COMMON" section, appended
    // to the trace data file; a live manager refreshes the lists first.
    bool SaveCommonSection(const std::string& file, std::int32_t kind);
    // Walks the out-file records: a missing file, or one changed on disk, is
    // asked of the handler (reasons 0 and 1). Stops at an empty record and
    // at the first file whose status cannot be read.
    void CheckOutFiles();
    // Appends the section (name, version) holding every CPU with a program
    // file; false when the file is no trace data file.
    bool WriteCommonSection(const std::string& file, const char* name, std::uint32_t version) const;

    // The channel server AttachChannelServer joined; null before.
    CChannelServer* ChannelServer() const { return channelServer_; }
    CChipIdLookup* Identifier() const { return identifier_; }
    CDeviceConfigEvents* Events() const { return events_; }
    bool IsLive() const { return live_; }

private:
    const char* const* cpuRecord_;
    CChipIdLookup* identifier_;
    CDeviceConfigEvents* events_ = nullptr;
    std::vector<std::string> cpuNames_;
    std::vector<std::unique_ptr<OutFileRecord>> outFiles_;
    CPipeFactory* pipeFactory_ = nullptr;
    CChannelServer* channelServer_ = nullptr;
    QX_KEL::uDll pipeFactoryLibrary_{nullptr, -1};
    // The out file the channel server named last.
    std::string currentOutFile_;
    bool live_ = false;
};

template <typename Interface>
class DeviceConfigManagerBase : public Interface, public CDeviceConfigManagerCommon {
public:
    void SetDeviceConfigEvents(CDeviceConfigEvents* events) override { SetEvents(events); }
    bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) override
    {
        return CpuInfo(cpuId, siliconRevision, cpuName);
    }
    bool GetOutFile(const std::string& cpuName, std::string& path) override { return OutFile(cpuName, path); }

protected:
    DeviceConfigManagerBase(const char* const* cpuRecord, CChipIdLookup* identifier)
        : CDeviceConfigManagerCommon(cpuRecord, identifier)
    {
    }
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
