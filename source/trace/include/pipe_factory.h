// The trace pipeline factory of the PipeFactory library: channel servers over
// the live session, file channel drivers, and decoders with their program
// data source and configuration manager. Users bind the library by name and
// take the one factory of the process from CreatePipeFactory, which counts a
// reference; each user gives its reference back to DestroyPipeFactory.
//
// The class crosses library boundaries: its operations are virtual slots in
// declaration order, so never reorder, insert or remove one. Every slot but
// the destructor does nothing (the out values stay as they were, the tests
// answer false) unless a factory overrides it. Failures are thrown as
// Qx::Kel::Lumen::lumenToolsError.
#pragma once

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelDriver;
class CChannelServer;
class CDeviceConfigManager;
class CFmtrIn;
class CProgramDataSource;
struct CpuDescriptor;

class QX_EXPORT CPipeFactory {
public:
    // 0: the process's channel server, counting one more user. With
    // connectOnly set a server that does not exist yet is not made: the out
    // pointer becomes null.
    virtual void CreateChannelServer(CChannelServer** /*server*/, bool /*connectOnly*/) {}
    // 1: counts one user less; the server is disconnected at the last one,
    // or at once when forced.
    virtual void DestroyChannelServer(CChannelServer* /*server*/, bool /*forced*/) {}
    // 2, 3: a channel driver over a saved trace data file, and its release.
    virtual void CreateFileChannelDriver(CChannelDriver** /*driver*/) {}
    virtual void DestroyFileChannelDriver(CChannelDriver* /*driver*/) {}
    // 4 to 8: the decoder of a channel, what it was assembled with, and its
    // release. CreateDecoder2 also names the saved trace data file, or null.
    virtual void CreateDecoder(CChannelDriver* /*driver*/, const char* /*receiverName*/, CpuDescriptor* /*cpu*/,
                               const char* /*outFile*/, CFmtrIn** /*decoder*/)
    {
    }
    virtual void LookupProgramDataSource(CFmtrIn* /*decoder*/, CProgramDataSource** /*source*/) {}
    virtual void LookupDeviceConfigManager(CFmtrIn* /*decoder*/, CDeviceConfigManager** /*manager*/) {}
    virtual void DestroyDecoder(CFmtrIn* /*decoder*/) {}
    virtual void CreateDecoder2(CChannelDriver* /*driver*/, const char* /*receiverName*/, CpuDescriptor* /*cpu*/,
                                const char* /*outFile*/, CFmtrIn** /*decoder*/, const char* /*traceFile*/)
    {
    }
    // 9: a text the factory keeps.
    virtual void SetText(const char* /*text*/) {}
    // 10 to 13: the kind of trace a CPU's receiver (or saved trace file)
    // gives.
    virtual bool IsArmTrace(CpuDescriptor* /*cpu*/, const char* /*receiverName*/, const char* /*traceFile*/)
    {
        return false;
    }
    virtual bool IsStmTrace(CpuDescriptor* /*cpu*/, const char* /*receiverName*/, const char* /*traceFile*/)
    {
        return false;
    }
    virtual bool IsItmTrace(CpuDescriptor* /*cpu*/, const char* /*receiverName*/, const char* /*traceFile*/)
    {
        return false;
    }
    virtual bool IsDspTrace(CpuDescriptor* /*cpu*/, const char* /*receiverName*/, const char* /*traceFile*/)
    {
        return false;
    }
    // 14: only DestroyPipeFactory destroys the factory.
    virtual ~CPipeFactory() = default;
};

// The exports of the PipeFactory library, bound by these names.
using CreatePipeFactoryFunction = CPipeFactory* (*)();
using DestroyPipeFactoryFunction = void (*)(CPipeFactory* factory);
constexpr const char* kPipeFactoryLibrary = "PipeFactory";
constexpr const char* kCreatePipeFactory = "CreatePipeFactory";
constexpr const char* kDestroyPipeFactory = "DestroyPipeFactory";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
