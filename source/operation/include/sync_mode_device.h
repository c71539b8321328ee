// Synchronous run and halt of a CPU: its cross-trigger routes for sync halt
// (a group of CPUs that halt together) and for sync run are configured,
// deconfigured and acknowledged.
//
// The device hands out one object per CPU through its GetSyncMode; the
// session forwards the host's calls to it and ends it through the virtual
// destructor. Operations that answer a text answer it empty on success and
// with the error otherwise. The text stays valid until the next call on the
// same object. The members are declared in slot order.
#pragma once

#include "platform/export.h"

namespace EvxTrace {

class QX_EXPORT SyncModeDevice_t {
public:
    virtual ~SyncModeDevice_t() = default;

    // The cross-trigger channels the CPU's routes can use, free or not.
    virtual unsigned int GetChannelCount() = 0;
    // 1 for every index.
    virtual unsigned int GetChannel(unsigned int index) = 0;
    // Configures (enable) or deconfigures the CPU's sync-halt routes in the
    // sync group.
    virtual const char* SetSyncHalt(bool enable, unsigned int group) = 0;
    // Always false.
    virtual bool GetSyncState() = 0;
    // Switches the CPU's active routes on or off, then configures its
    // sync-run routes.
    virtual const char* ConfigureSyncRunRoutes(bool enable) = 0;
    virtual const char* ConfigureSyncRun() = 0;
    // Empties the object's text and answers it.
    virtual const char* GetSyncErrorText() = 0;
    // Acknowledges the sync-halt routes, then deconfigures the CPU's sync-run
    // routes.
    virtual const char* DeconfigureSyncRun() = 0;
};

}  // namespace EvxTrace
