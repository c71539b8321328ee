// Controls of the test-only modules in build/testbin, each reached through
// the module's one export (bound by name, as the decoder binds the module).
//
// - TestDecodeUnit and TestPreprocessUnit: decode-unit libraries whose units
//   are ScriptedDecodeUnits; TestPreprocessUnit's name puts its units into
//   the pre-process router.
// - TestNoUnitLibrary: loads, but its CreateDecoderUnit answers null.
// - TestIsaInfo: an ISA library whose CreateDecoderIsaInfo makes a
//   FakeIsaInfo (recording "Delete" when deleted).
#pragma once

#include <string>
#include <vector>

#include "decoder_testing/call_journal.h"
#include "decoder_testing/scripted_decode_unit.h"

namespace DecoderTesting {

constexpr const char* kTestUnitControl = "TestUnitModule_Control";
constexpr const char* kTestIsaControl = "TestIsaInfo_Control";

struct TestUnitModule {
    // Receives "<library> create <n>" and "<library> destroy <n>", n
    // counting the units the module made from 1.
    CallJournal* journal = nullptr;
    // Given to each new unit.
    std::vector<ScriptedColumn> columns;
    std::vector<std::uint8_t> output{0xFD};
    // False: new units do not record the calls of each routed record.
    bool recordStreamCalls = true;
    // The module's units, in the order they were made; null once destroyed.
    std::vector<ScriptedDecodeUnit*> units;
};
using TestUnitControlFunction = TestUnitModule* (*)();

struct TestIsaModule {
    // Receives the objects' calls.
    CallJournal* journal = nullptr;
    // True: CreateDecoderIsaInfo answers null.
    bool answerNull = false;
    int liveObjects = 0;
};
using TestIsaControlFunction = TestIsaModule* (*)();

}  // namespace DecoderTesting
