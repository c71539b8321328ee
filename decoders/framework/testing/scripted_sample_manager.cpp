/*
 * Stands in for a real sample manager and produces its data from a script. Journalled calls pass
 * through Enter, which can also fail them on request. In unit mode a read turns numbered messages
 * into record batches, sends them through the decode router and formats the units' output into the
 * column table; otherwise it hands the table made-up samples. next_, pageFirst_ and the pending
 * output buffer carry the reading position from one SeekRead to the next. Init has to come before
 * SeekRead, which writes through the table pointer that Init stores.
 */
#include "decoder_testing/scripted_sample_manager.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "decoder_errors.h"
#include "decoder_records.h"
#include "sample_record.h"

namespace DecoderTesting {

using namespace Qx::Kel::Trace;

namespace {

constexpr std::uint32_t kIntegerValue = 2;
// Output room for one message at first; a unit that needs more says so.
constexpr std::uint32_t kMessageRoom = 4096;
// Bounds the retries in RouteMessage. The room at least doubles after each of the first five
// refusals, so the sixth attempt has at least 32 times the starting room, 131072 bytes when it
// began at 4096.
constexpr int kRouteAttempts = 6;

// Puts the presence of a router into the journal instead of its address, so the text is the same
// from run to run. With only a decode router, Init is journalled as "Init decode -".
std::string RouterName(const CDecodeRouterIF* router, const char* name)
{
    return router != nullptr ? name : "-";
}

}  // namespace

SampleManagerScript& TestDecoderScript()
{
    // Allocated once and not deleted, so the script can still be used while other static objects
    // are being destroyed.
    static SampleManagerScript& script = *new SampleManagerScript;
    return script;
}

void ResetTestDecoderScript()
{
    // Assigns over the one object, so references handed out earlier stay valid and see the fresh
    // values. liveManagers is overwritten too, so reset only when no manager is alive, or its
    // destructor counts down from the new value.
    TestDecoderScript() = SampleManagerScript();
}

Decoder* CreateScriptedSampleManager(SampleManagerScript& script)
{
    // Journalled before makeManager is looked at, so a refused creation leaves an entry as well.
    if (script.journal != nullptr) {
        script.journal->Add("CreateSampleManager");
    }
    return script.makeManager ? new ScriptedSampleManager(script) : nullptr;
}

ScriptedSampleManager::ScriptedSampleManager(SampleManagerScript& script) : script_(script)
{
    // The destructor takes this back, which lets a test see from the script whether managers were
    // left undestroyed.
    ++script_.liveManagers;
}

ScriptedSampleManager::~ScriptedSampleManager()
{
    --script_.liveManagers;
    if (script_.journal != nullptr) {
        script_.journal->Add("DestroySampleManager");
    }
}

// Callers run this before they change anything, so a scripted failure leaves their state as it
// was. The journal entry comes before the throw and therefore shows the failed call too. throwFrom
// is compared with the bare operation name: "Init" matches whatever details go with it.
void ScriptedSampleManager::Enter(const std::string& operation, const std::string& details)
{
    if (script_.journal != nullptr) {
        script_.journal->Add(details.empty() ? operation : operation + " " + details);
    }
    if (script_.throwFrom == operation) {
        throw std::runtime_error("scripted failure of " + operation);
    }
}

bool ScriptedSampleManager::UnitMode() const
{
    // Without CPU info, as before Init, the manager counts as being in sample mode. The info is
    // read anew at each call, so the object passed to Init must stay alive.
    return cpuInfo_ != nullptr && IsUnitMode(*cpuInfo_);
}

void ScriptedSampleManager::SetProgramData(DecoderIsaInfo*, CProgramDataSource*)
{
    Enter("SetProgramData");
}

void ScriptedSampleManager::SetDeviceConfigManager(CDeviceConfigManager*)
{
    Enter("SetDeviceConfigManager");
}

void ScriptedSampleManager::Init(CDecodeRouterIF* decodeRouter, CDecodeRouterIF* preprocessRouter,
                                 CDataSourceBillow*, CBinFmtr* columnTable, DecoderConfiguration* configuration,
                                 CpuInfo* cpuInfo, int)
{
    Enter("Init", RouterName(decodeRouter, "decode") + " " + RouterName(preprocessRouter, "preprocess"));
    // Copied into the script so that a test can look at the configuration the manager was given.
    if (configuration != nullptr) {
        script_.configuration = *configuration;
    }
    decodeRouter_ = decodeRouter;
    preprocessRouter_ = preprocessRouter;
    columnTable_ = columnTable;
    cpuInfo_ = cpuInfo;
}

void ScriptedSampleManager::Preprocess(std::uint64_t* firstTimeStamp, std::uint64_t* lastTimeStamp)
{
    Enter("Preprocess");
    if (preprocessRouter_ != nullptr) {
        for (std::uint32_t message = 0; message < script_.messageCount; ++message) {
            RouteMessage(*preprocessRouter_, message);
        }
        // RouteMessage leaves the last message's output pending. It is dropped here, or the next
        // unit read would format preprocessing output as if it were decoded data.
        pendingEnd_ = 0;
        pendingOffset_ = 0;
    }
    if (firstTimeStamp != nullptr) {
        *firstTimeStamp = 0;
    }
    // Message numbers serve as time stamps: five messages give 0 and 4. The test for zero keeps
    // the unsigned subtraction from wrapping.
    if (lastTimeStamp != nullptr) {
        *lastTimeStamp = script_.messageCount == 0 ? 0 : script_.messageCount - 1;
    }
}

void ScriptedSampleManager::Reset()
{
    Enter("Reset");
    next_ = 0;
    pageFirst_ = 0;
    pendingEnd_ = 0;
    pendingOffset_ = 0;
    for (CDecodeRouterIF* router : {decodeRouter_, preprocessRouter_}) {
        if (router != nullptr) {
            router->Reset();
        }
    }
}

void ScriptedSampleManager::GetInfoText(std::string& text)
{
    Enter("GetInfoText");
    text += "scripted sample manager";
}

bool ScriptedSampleManager::GetParameter(const std::string& name, TracePropertyValue& value)
{
    // Filled in first, so the caller gets a defined value even when the answer is false. This
    // method does not go through Enter: it is neither journalled nor open to a scripted failure.
    value = TracePropertyValue{0, "NONE", 0};
    if (name != "Decoder_Type" || !script_.answersType) {
        return false;
    }
    value = TracePropertyValue{kIntegerValue, script_.parameterName, static_cast<std::uint32_t>(script_.decoderType)};
    return true;
}

bool ScriptedSampleManager::SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count)
{
    // The journal shows the seek kind, seek value, sample number, sample offset and count, in that
    // order and as plain numbers.
    Enter("SeekRead", std::to_string(seekKind) + " " + std::to_string(seekValue) + " " +
                          std::to_string(position.sampleNumber) + " " + std::to_string(position.sampleOffset) + " " +
                          std::to_string(count));
    if (UnitMode()) {
        SeekReadUnits(seekKind, count);
    } else {
        SeekReadSamples(seekKind, seekValue, position, count);
    }
    return true;
}

// Builds a timestamp record and a message record for one message number, routes them as a batch
// and leaves the output pending with an end marker. Both records carry the number least
// significant byte first, so 0x0102 becomes 02 01 00 00.
void ScriptedSampleManager::RouteMessage(CDecodeRouterIF& router, std::uint32_t message)
{
    // The masters repeat in turn: with three of them, message 4 gets the second. An empty list
    // gives master 0 and avoids a modulo by zero.
    const std::uint8_t master = script_.masters.empty() ? 0 : script_.masters[message % script_.masters.size()];
    std::uint8_t batch[kWordRecordBytes + 12] = {kRecordTimestamp};
    std::uint8_t* record = batch + kWordRecordBytes;
    const std::uint8_t header[8] = {kRecordMessage, master, 0xFF, static_cast<std::uint8_t>(message), 4, 0, 0, 0};
    std::memcpy(record, header, sizeof(header));
    for (int i = 0; i < 4; ++i) {
        batch[1 + i] = static_cast<std::uint8_t>(message >> (8 * i));
        record[8 + i] = static_cast<std::uint8_t>(message >> (8 * i));
    }

    // The buffer keeps its size from message to message; it grows when a
    // unit asks for more room.
    if (pending_.size() < kMessageRoom) {
        pending_.resize(kMessageRoom);
    }
    std::uint32_t written = 0;
    for (int attempt = 1;; ++attempt) {
        bool noRow = false;
        try {
            // One byte less than the buffer is offered, which keeps a place for the end marker
            // even when the output fills the rest.
            router.Route(2, batch, static_cast<std::uint32_t>(pending_.size() - 1), pending_.data(), &written,
                         &noRow, message);
            break;
        } catch (const DecodeError& error) {
            // Partial output of a failed attempt is discarded. After another error, or the last
            // attempt, the message contributes nothing but the end marker.
            written = 0;
            if (error.code != kDecodeErrorNoRoom || attempt == kRouteAttempts) {
                break;
            }
            // Grows to the larger of twice the size and the requested room plus a reserve. From
            // 4096 bytes a request for 10000 gives 14096, a request for 100 gives 8192.
            pending_.resize(std::max(pending_.size() * 2, std::size_t{error.value} + kMessageRoom));
        }
    }
    pending_[written] = kOutputEndOfData;
    pendingEnd_ = written + 1;
    pendingOffset_ = 0;
    position_ = TracePosition{message, 0, 0, 0};
}

void ScriptedSampleManager::SeekReadUnits(eTraceSeek seekKind, unsigned)
{
    if (seekKind != eTraceSeekStart && seekKind != eTraceSeekNextPage) {
        RaiseDecoderError(kErrorUnsupportedSeek);
    }
    // A start seek forgets the output left over from an earlier page; a next-page seek keeps it
    // and goes on from there.
    if (seekKind == eTraceSeekStart) {
        next_ = 0;
        pendingEnd_ = 0;
        pendingOffset_ = 0;
    }
    // Pending output is formatted before another message is routed, because RouteMessage
    // overwrites the buffer. The loop ends when the table is full or the messages run out.
    while (true) {
        if (pendingOffset_ < pendingEnd_) {
            std::uint32_t consumed = 0;
            std::uint32_t rows = 0;
            bool full = false;
            columnTable_->FormatUnitOutput(static_cast<std::uint32_t>(pendingEnd_ - pendingOffset_), &position_,
                                           pending_.data() + pendingOffset_, &consumed, &rows, &full);
            // Counted before the check for a full table, so the next page resumes behind the bytes
            // already formatted.
            pendingOffset_ += consumed;
            if (full) {
                return;
            }
            continue;
        }
        if (next_ >= script_.messageCount || decodeRouter_ == nullptr) {
            return;
        }
        RouteMessage(*decodeRouter_, next_++);
    }
}

void ScriptedSampleManager::SeekReadSamples(eTraceSeek seekKind, unsigned seekValue, const TracePosition& position,
                                            unsigned count)
{
    switch (seekKind) {
    case eTraceSeekStart:
        FillForward(0, count);
        break;
    case eTraceSeekNextPage:
        FillForward(next_, count);
        break;
    case eTraceSeekPercentage:
        // Multiplied in 64 bits so that a large message count does not overflow. The result rounds
        // down: 50 percent of 7 messages starts at message 3.
        FillForward(static_cast<std::uint32_t>(std::uint64_t{seekValue} * script_.messageCount / 100), count);
        break;
    case eTraceSeekTPos:
        FillForward(position.sampleNumber, count);
        break;
    case eTraceSeekEnd:
        FillBackward(script_.messageCount, count);
        break;
    case eTraceSeekPreviousPage:
        // The previous page ends where the current one begins: from a page starting at 20, a count
        // of 10 gives samples 10 to 19.
        FillBackward(pageFirst_, count);
        break;
    default:
        RaiseDecoderError(kErrorUnsupportedSeek);
    }
}

namespace {

// Makes the samples from first up to but not including end. All values follow from the number:
// sample 3 has address 0x100C and cycle count 3.
std::vector<SampleRecord> Samples(std::uint32_t first, std::uint32_t end)
{
    std::vector<SampleRecord> samples(end > first ? end - first : 0);
    for (std::uint32_t i = first; i < end; ++i) {
        SampleRecord& sample = samples[i - first];
        sample.position = TracePosition{i, 0, 0, 0};
        sample.present = kSampleProgramAddress | kSampleCycles;
        sample.programAddress = 0x1000 + 4 * std::uint64_t{i};
        sample.cycles = i;
    }
    return samples;
}

}  // namespace

void ScriptedSampleManager::FillForward(std::uint32_t first, unsigned count)
{
    // Clamping first keeps the subtraction below from wrapping. With 10 messages, first 8 and
    // count 5, the page holds samples 8 and 9.
    first = std::min(first, script_.messageCount);
    const std::uint32_t end = first + std::min<std::uint32_t>(count, script_.messageCount - first);
    const std::vector<SampleRecord> samples = Samples(first, end);
    std::uint32_t taken = 0;
    columnTable_->FormatSamples(static_cast<std::uint32_t>(samples.size()), samples.data(), &taken);
    pageFirst_ = first;
    // Advances by what the table took, so samples it had no room for open the next page.
    next_ = first + taken;
}

void ScriptedSampleManager::FillBackward(std::uint32_t end, unsigned count)
{
    end = std::min(end, script_.messageCount);
    const std::uint32_t first = end > count ? end - count : 0;
    const std::vector<SampleRecord> samples = Samples(first, end);
    std::uint32_t taken = 0;
    // A page that meets the start of the trace is short: end 3 and count 5 give three samples, and
    // the first argument reports the 2 missing ones.
    columnTable_->FormatSamplesBackward(count - (end - first), end - first, samples.data(), &taken);
    pageFirst_ = first;
    next_ = end;
}

}  // namespace DecoderTesting
