// The setup adapter of the outside ProbeCaps4 library: what the debug probe's
// set-up says about the connected board. Users bind the library by name, make
// an adapter with CreateSetupAdapter, initialise it, ask it for the board's
// name or for the path of the probe's board data file of a CPU, and hand it
// back to DestroySetupAdapter.
//
// The class crosses the library boundary as a table of virtual operations in
// declaration order; never reorder, insert or remove one. Its operations may
// throw across the boundary, as the library's do.
#pragma once

#include <string>

class SetupAdapter {
public:
    // 0: prepares the adapter; false with the reason in `error` when the
    // probe cannot be reached.
    virtual bool Initialize(std::string& error) = 0;
    // 1: the name of the board the probe is set up for.
    virtual std::string GetBoardName() = 0;
    // 2: the path of the probe's board data file for the CPU.
    virtual void GetBoardFile(std::string cpuName, std::string& path) = 0;

protected:
    // 3: only DestroySetupAdapter deletes an adapter.
    virtual ~SetupAdapter() = default;
};

// The exports, bound by name with C linkage. CreateSetupAdapter answers null
// when it makes no adapter; DestroySetupAdapter ignores null.
using CreateSetupAdapterFunction = SetupAdapter* (*)();
using DestroySetupAdapterFunction = void (*)(SetupAdapter* adapter);

constexpr const char kProbeCaps4Library[] = "ProbeCaps4";
constexpr const char kCreateSetupAdapter[] = "CreateSetupAdapter";
constexpr const char kDestroySetupAdapter[] = "DestroySetupAdapter";
