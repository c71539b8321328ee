// The test double of the PipeFactory library, for the tests of its users (the
// configuration managers, the capture operation server): a module named
// PipeFactory in build/testbin/pipe_factory_double (never build/bin), found by
// the loader's search when that folder comes first on LD_LIBRARY_PATH
// (qx_add_test(... LIBRARY_PATH_FIRST ...)).
//
// CreatePipeFactory hands out one counted factory (DestroyPipeFactory deletes
// it at the last reference). Its CreateChannelServer (slot 0) follows the
// connect-only rule: the channel server is given, and a user counted, only
// once it exists (made by a caller that is not connect-only, or switched on
// by the test); DestroyChannelServer (slot 1) counts a user less. The
// channel server answers slots 2 and 3 (GetNumRcvrs, GetRcvrInfo: the
// receivers the test adds, each with an empty second text and every CPU), 5
// (SelectRcvr) and 9 (ConfigureChannel), which only log, 12 (GetOutFile), 17
// (GetTracingCpuInfo), 18 (GetChannelDriver: a scripted driver per CPU, whose
// StopRecording logs) and 20 (GetAttachedCores) from the CPUs the test adds.
//
// Channel events: RegisterForEvents (slot 0) and UnRegister (slot 1) keep a
// client list. Events and shutdowns the test queues are delivered on the
// double's own thread, one at a time, under the client list's lock, which
// UnRegister also takes, as the session's list does: a client unregistering
// while a delivery runs waits for it; one registering joins the list at the
// next delivery and never waits. A shutdown calls OnTraceSystemShutdown of
// every client and unregisters them all. The factory state's lock is never
// held while a client is called.
//
// Decoders: CreateDecoder and CreateDecoder2 make a decoder of the test's
// columns and rows (AddColumn, SetRows, GenerateRows, AppendRows) with a
// configuration manager of the test's values (SetConfigValue; none with
// SetNullConfigManager) that keeps the handler it is given; reads go on
// from where the previous one stopped and see appended rows. IsStmTrace and
// IsItmTrace answer the CPU's kind (SetTraceKind); the drivers log
// StartRecording too.
//
// Saved files: CreateFileChannelDriver hands out one file channel driver.
// A decoder's SaveFile appends a section "PipeFactoryDoubleRows" 1 holding
// the columns and rows it reads to the trace data file; its LoadFile reads
// that section back, and the decoder then reads those columns and rows in
// place of the test's, so that a saved trace reopens with the same rows
// whatever the test sets later.
//
// Call log, one line per call:
//     CreatePipeFactory | DestroyPipeFactory |
//     CreateChannelServer connect-only|create | DestroyChannelServer forced|unforced |
//     GetAttachedCores | GetOutFile <cpu> | GetTracingCpuInfo <cpu> | GetChannelDriver <cpu> |
//     RegisterForEvents | UnRegister | GetRcvrInfo <index> | SelectRcvr <cpu> <index> |
//     ConfigureChannel <cpu> <path> | StopRecording <cpu> | StartRecording <cpu> <flag> |
//     CreateDecoder <cpu> <receiver> <outFile|null> | DestroyDecoder |
//     SetDeviceConfigEvents [null] | LoadConfigurationLive | GetProperty <key> |
//     CreateFileChannelDriver | DestroyFileChannelDriver [other] |
//     CreateDecoder <cpu> <receiver> <outFile|null> <traceFile> file-driver|other-driver |
//     SaveFile <path> <type> | LoadFile <path> <argument> <type> | LoadConfiguration <path> <kind>
// GetNumRcvrs is not logged; like every call of the log it throws when the
// test asks (SetThrowing).
//
// A sibling module of the same name without CreatePipeFactory lies in
// build/testbin/pipe_factory_without_factory, and a module named EMUCD
// without ConnectChannelServer in build/testbin/emucd_without_connect.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/held_library.h"

// Everything back to its defaults: a channel server exists, no CPUs, no
// switches, an empty log; the factory and the server are forgotten.
QX_EXPORT_C void PipeFactoryDouble_Reset();
// Whether the live system's channel server exists yet.
QX_EXPORT_C void PipeFactoryDouble_SetServerExists(bool exists);
// CreatePipeFactory answers null.
QX_EXPORT_C void PipeFactoryDouble_SetNullFactory(bool on);
// The call of that name (a word of the call log) throws
// Qx::Kel::Lumen::lumenToolsError, or another exception when not an error
// object.
QX_EXPORT_C void PipeFactoryDouble_SetThrowing(const char* call, bool errorObject);
// A CPU of the live system and its program file.
QX_EXPORT_C void PipeFactoryDouble_AddCpu(const char* name, const char* outFile);
// What the CPU's driver answers for an attribute.
QX_EXPORT_C void PipeFactoryDouble_SetAttribute(const char* cpu, const char* name, std::int32_t type,
                                                const char* value, bool throws);
// What GetTracingCpuInfo fills in for the CPU: its name, id and silicon
// revision (the record's seventh 32-bit field).
QX_EXPORT_C void PipeFactoryDouble_SetCpuInfo(const char* cpu, std::uint32_t cpuId, std::uint32_t siliconRevision);
// The CPU's family and subfamily in GetTracingCpuInfo's record.
QX_EXPORT_C void PipeFactoryDouble_SetCpuFamily(const char* cpu, std::uint32_t family, std::uint32_t subfamily);
// A receiver of the channel server, after those added before.
QX_EXPORT_C void PipeFactoryDouble_AddReceiver(const char* name);
// A channel event of the CPU with that status code (its text the status
// name), queued for delivery.
QX_EXPORT_C void PipeFactoryDouble_QueueChannelEvent(const char* cpu, std::int32_t status);
// The trace system's shutdown, queued for delivery.
QX_EXPORT_C void PipeFactoryDouble_QueueShutdown();
// A channel event queued from inside the next RegisterForEvents, after the
// client was added: it arrives while the registering client is being made.
QX_EXPORT_C void PipeFactoryDouble_QueueEventOnRegister(const char* cpu, std::int32_t status);
// Waits until every queued delivery is done; false after 5 s.
QX_EXPORT_C bool PipeFactoryDouble_WaitForDeliveries();
// The channel-server users counted now, and whether a factory is alive.
QX_EXPORT_C int PipeFactoryDouble_ServerUsers();
QX_EXPORT_C bool PipeFactoryDouble_FactoryAlive();
QX_EXPORT_C const char* PipeFactoryDouble_CallLog();
// A decoder column after those added before.
QX_EXPORT_C void PipeFactoryDouble_AddColumn(const char* name, int kind, int bits, bool isText);
// The rows: one a line, cells "index=value" between "|", numbers decimal
// or 0x.
QX_EXPORT_C void PipeFactoryDouble_SetRows(const char* text);
// count rows: row r's number column c holds r + c, its texts "row <r>".
QX_EXPORT_C void PipeFactoryDouble_GenerateRows(std::uint32_t count);
// count more rows of that form, as the trace grows while capture runs.
QX_EXPORT_C void PipeFactoryDouble_AppendRows(std::uint32_t count);
// The nth seek-read from now (from 1) throws a C text (kind 0) or an error
// object (kind 1).
QX_EXPORT_C void PipeFactoryDouble_FailSeekRead(int nth, int kind);
// The CPU's trace: 0 other, 1 STM, 2 ITM.
QX_EXPORT_C void PipeFactoryDouble_SetTraceKind(const char* cpu, int kind);
QX_EXPORT_C void PipeFactoryDouble_SetConfigValue(const char* key, std::uint32_t kind, const char* text,
                                                  std::uint32_t number);
QX_EXPORT_C void PipeFactoryDouble_SetNullConfigManager(bool on);
// Whether the decoders have overlay information.
QX_EXPORT_C void PipeFactoryDouble_SetOverlayInfo(bool on);
// The seek-reads made since the reset.
QX_EXPORT_C int PipeFactoryDouble_SeekReads();

namespace ConfigManagerTesting {

// The double as a test drives it: loaded by name as the managers load it,
// reset when made.
class PipeFactoryDouble {
public:
    PipeFactoryDouble() : library_("PipeFactory", "the PipeFactory double")
    {
        library_.Bind<void (*)()>("PipeFactoryDouble_Reset")();
    }
    PipeFactoryDouble(const PipeFactoryDouble&) = delete;
    PipeFactoryDouble& operator=(const PipeFactoryDouble&) = delete;

    void Reset() const { library_.Bind<void (*)()>("PipeFactoryDouble_Reset")(); }
    void SetServerExists(bool exists) const
    {
        library_.Bind<void (*)(bool)>("PipeFactoryDouble_SetServerExists")(exists);
    }
    void SetNullFactory(bool on) const { library_.Bind<void (*)(bool)>("PipeFactoryDouble_SetNullFactory")(on); }
    void SetThrowing(const char* call, bool errorObject = true) const
    {
        library_.Bind<void (*)(const char*, bool)>("PipeFactoryDouble_SetThrowing")(call, errorObject);
    }
    void AddCpu(const char* name, const std::string& outFile) const
    {
        library_.Bind<void (*)(const char*, const char*)>("PipeFactoryDouble_AddCpu")(name, outFile.c_str());
    }
    void SetAttribute(const char* cpu, const char* name, std::int32_t type, const char* value,
                      bool throws = false) const
    {
        library_.Bind<void (*)(const char*, const char*, std::int32_t, const char*, bool)>(
            "PipeFactoryDouble_SetAttribute")(cpu, name, type, value, throws);
    }
    void SetCpuInfo(const char* cpu, std::uint32_t cpuId, std::uint32_t siliconRevision) const
    {
        library_.Bind<void (*)(const char*, std::uint32_t, std::uint32_t)>("PipeFactoryDouble_SetCpuInfo")(cpu, cpuId,
                                                                                                 siliconRevision);
    }
    void SetCpuFamily(const char* cpu, std::uint32_t family, std::uint32_t subfamily) const
    {
        library_.Bind<void (*)(const char*, std::uint32_t, std::uint32_t)>("PipeFactoryDouble_SetCpuFamily")(
            cpu, family, subfamily);
    }
    void AddReceiver(const char* name) const
    {
        library_.Bind<void (*)(const char*)>("PipeFactoryDouble_AddReceiver")(name);
    }
    void QueueChannelEvent(const char* cpu, std::int32_t status) const
    {
        library_.Bind<void (*)(const char*, std::int32_t)>("PipeFactoryDouble_QueueChannelEvent")(cpu, status);
    }
    void QueueShutdown() const { library_.Bind<void (*)()>("PipeFactoryDouble_QueueShutdown")(); }
    void QueueEventOnRegister(const char* cpu, std::int32_t status) const
    {
        library_.Bind<void (*)(const char*, std::int32_t)>("PipeFactoryDouble_QueueEventOnRegister")(cpu, status);
    }
    bool WaitForDeliveries() const { return library_.Bind<bool (*)()>("PipeFactoryDouble_WaitForDeliveries")(); }
    int ServerUsers() const { return library_.Bind<int (*)()>("PipeFactoryDouble_ServerUsers")(); }
    bool FactoryAlive() const { return library_.Bind<bool (*)()>("PipeFactoryDouble_FactoryAlive")(); }
    std::vector<std::string> CallLog() const
    {
        std::vector<std::string> lines;
        std::istringstream log(library_.Bind<const char* (*)()>("PipeFactoryDouble_CallLog")());
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    void AddColumn(const char* name, int kind, int bits, bool isText) const
    {
        library_.Bind<void (*)(const char*, int, int, bool)>("PipeFactoryDouble_AddColumn")(name, kind, bits, isText);
    }
    void SetRows(const std::string& text) const
    {
        library_.Bind<void (*)(const char*)>("PipeFactoryDouble_SetRows")(text.c_str());
    }
    void GenerateRows(std::uint32_t count) const
    {
        library_.Bind<void (*)(std::uint32_t)>("PipeFactoryDouble_GenerateRows")(count);
    }
    void AppendRows(std::uint32_t count) const
    {
        library_.Bind<void (*)(std::uint32_t)>("PipeFactoryDouble_AppendRows")(count);
    }
    void FailSeekRead(int nth, int kind) const
    {
        library_.Bind<void (*)(int, int)>("PipeFactoryDouble_FailSeekRead")(nth, kind);
    }
    void SetTraceKind(const char* cpu, int kind) const
    {
        library_.Bind<void (*)(const char*, int)>("PipeFactoryDouble_SetTraceKind")(cpu, kind);
    }
    void SetConfigValue(const char* key, std::uint32_t kind, const char* text, std::uint32_t number) const
    {
        library_.Bind<void (*)(const char*, std::uint32_t, const char*, std::uint32_t)>(
            "PipeFactoryDouble_SetConfigValue")(key, kind, text, number);
    }
    void SetNullConfigManager(bool on) const
    {
        library_.Bind<void (*)(bool)>("PipeFactoryDouble_SetNullConfigManager")(on);
    }
    void SetOverlayInfo(bool on) const { library_.Bind<void (*)(bool)>("PipeFactoryDouble_SetOverlayInfo")(on); }
    int SeekReads() const { return library_.Bind<int (*)()>("PipeFactoryDouble_SeekReads")(); }

private:
    Platform::HeldLibrary library_;
};

}  // namespace ConfigManagerTesting
