// Test controls of the flow-history engine stand-ins (one source, built as
// each engine, each library with its own state). A test binds them by name
// from the library it drives.
//
// The stand-in's history: GetHistEnterQX reads the trace data source from its
// start (seek type 1, then 6 after each buffer's continuation record); the
// payloads of its data records (type 3: byte count c, c bytes), joined in
// order, are consecutive 272-byte history records, a record possibly split
// over two data records. GetHistQX hands them out one by one, 0 at the end.
#pragma once

#include <cstdint>

namespace FlowEngineTesting {

// The last InitQX of the library: its arguments and the library's name.
struct InitCall {
    bool called = false;
    const char* libraryName = "";
    const void* traceSource = nullptr;
    const void* programSource = nullptr;
    const void* configManager = nullptr;
    std::uint32_t count = 0;
    std::uint32_t traceId = 0;
};

// What the library answers, until a test changes it.
struct Switches {
    bool initReturnsNull = false;
    bool histInfoFails = false;
    bool histEnterFails = false;
    std::uint32_t historyValueA = 0;
    std::uint32_t historyValueB = 0;
};

// FlowEngineTest_LastInit(): the record of the last InitQX.
using LastInitFunction = InitCall* (*)();
constexpr const char* kLastInit = "FlowEngineTest_LastInit";

// FlowEngineTest_Switches(): the switches, changed in place.
using SwitchesFunction = Switches* (*)();
constexpr const char* kSwitches = "FlowEngineTest_Switches";

// FlowEngineTest_LiveHandles(): engines made by InitQX and not destroyed.
using LiveHandlesFunction = int (*)();
constexpr const char* kLiveHandles = "FlowEngineTest_LiveHandles";

// FlowEngineTest_LastEnter(): the value A and enter count of the last
// GetHistEnterQX.
using LastEnterFunction = void (*)(std::uint32_t* valueA, std::uint32_t* enterCount);
constexpr const char* kLastEnter = "FlowEngineTest_LastEnter";

}  // namespace FlowEngineTesting
