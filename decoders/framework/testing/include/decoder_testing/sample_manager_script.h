// The script of the test decoder library (qx_test_decoder_library): what
// its CPU-info filler and its scripted sample manager do. A test program
// that links the library reaches the script through TestDecoderScript(); the
// module TestStreamDecoder, which is the framework over the library, hands
// out its own through its export TestStreamDecoder_Script.
//
// The scripted sample manager decodes a stream of `messageCount` messages.
// With decoder type 3 or 4 it routes message i through the decode router as
// a batch of two records, a kind-5 time stamp (i) and a kind-1 message of
// master masters[i % masters.size()] with the four payload bytes of i
// (little-endian), and pushes the units' output into the column table, the
// rows of message i at trace position (i, 0, n). It serves eTraceSeekStart
// and eTraceSeekNextPage and raises decoder error 4 for the other kinds;
// Preprocess routes every message through the pre-process router. With any
// other type the stream is one sample per message (program address
// 0x1000 + 4i, cycles i, position (i, 0, 0)) filled forward for the start,
// the next page, a percentage and a trace position, and backward for the
// end and the previous page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder_testing/call_journal.h"
#include "sample_manager.h"

namespace DecoderTesting {

struct SampleManagerScript {
    // False: CreateSampleManager answers null.
    bool makeManager = true;
    // The answer to GetParameter("Decoder_Type"): kind 2, this value and the
    // name parameterName; no answer when answersType is false.
    bool answersType = true;
    int decoderType = Qx::Kel::Trace::kDecoderTypeUnits;
    std::string parameterName = "Decoder_Type";
    // The operation (as the journal names it) that throws
    // std::runtime_error("scripted failure of <operation>").
    std::string throwFrom;
    // Not empty: the CPU-info filler names this ISA library.
    std::string isaLibrary;

    std::uint32_t messageCount = 0;
    std::vector<std::uint8_t> masters{0x10};
    Qx::Kel::Trace::CFileCompanion* companion = nullptr;
    // GetDecodeRouter's answer (the extra column source of type 4).
    Qx::Kel::Trace::CDecodeRouterIF* columnSource = nullptr;

    // Where managers record their calls: "CreateSampleManager",
    // "SetProgramData", "SetDeviceConfigManager", "Init decode preprocess"
    // (the routers it got; "-" for none), "Preprocess", "Reset",
    // "SeekRead <kind> <value> <sample> <offset> <count>", "GetInfoText",
    // "DestroySampleManager".
    CallJournal* journal = nullptr;
    // Managers made and not destroyed.
    int liveManagers = 0;
    // The decoder configuration the last Init got.
    Qx::Kel::Trace::DecoderConfiguration configuration;
};

// The script of the test library linked into this module (defined with the
// scripted sample manager, qx_scripted_sample_manager).
SampleManagerScript& TestDecoderScript();

// Back to the defaults (journal and live count included).
void ResetTestDecoderScript();

}  // namespace DecoderTesting
