#include "models/system_trace_sources.h"

#include <climits>

#include "emu_tgt_link_simulation/stp_nibble_writer.h"
#include "models/model_registry.h"
#include "models/ownership.h"
#include "models/trace_buffer_router.h"

namespace EmuTgtLinkSimulation {

namespace {

constexpr uint32_t kAggregatorId = 0x000;
constexpr uint32_t kAggregatorCntl = 0x004;
constexpr uint32_t kAggregatorOwn = 0x008;
constexpr uint32_t kTraceAggrSpan = 0x118;
// The aggregator's own registers; STP_TRACE_CONTROL and STP_TRACE_ID;
// STP_SYNC_CONTROL and STP_FLUSH_CONTROL.
constexpr WordRange kTraceAggrWords[] = {{kAggregatorId, kAggregatorOwn}, {0x100, 0x104}, {0x110, 0x114}};

constexpr uint32_t kStmTcsr = 0xE80;
constexpr uint32_t kStmFeat1r = 0xEA0;
constexpr uint32_t kStmPidr0 = 0xFE0;
constexpr uint32_t kStmPidr1 = 0xFE4;
constexpr uint32_t kStm500Span = 0xFE8;
// The stimulus-port and trace control registers; the management registers
// up to STMPIDR1.
constexpr WordRange kStm500Words[] = {{0xE00, 0xEAC}, {0xF00, kStmPidr1}};
constexpr uint32_t kBusy = 0x800000;
constexpr uint32_t kBusyForever = ~0u;
constexpr uint32_t kTcsrEnable = 0x1;

constexpr uint8_t kTimestampFormat = 3;
constexpr uint32_t kTimestampNibbles = 4;
constexpr uint64_t kClockStep = 0x10;
constexpr std::size_t kNibblesPerWord = 8;

// The aggregator: AGGREGATOR_ID with the module id in bits 27:16, the
// ownership register AGGREGATOR_OWN, AGGREGATOR_CNTL reading back as
// written (stick it for an enable that does not take), and the STP
// registers as plain memory.
class TraceAggregator final : public OwnedCell {
public:
    // Free and disabled.
    TraceAggregator(const ModelPlacement& placement, uint32_t moduleId)
        : OwnedCell(placement, kTraceAggrSpan, kAggregatorOwn)
    {
        SetWord(kAggregatorId, (moduleId & 0xFFF) << 16);
        SetWord(kAggregatorCntl, 0);
    }

protected:
    bool HasWord(uint32_t offset) const override { return InRanges(offset, kTraceAggrWords); }
};

// The STM-500: STMPIDR0/1 of part number 0x963, STMFEAT1R whose bits 9:8
// are set by value, and STMTCSR whose BUSY bit (23) reads set for a number
// of reads after each write, or always. While STMTCSR.EN is set, the
// messages software masters write leave it as STP version 2 trace into the
// byte capture of the router its trace output feeds.
class Stm500 final : public Model {
public:
    // Idle, FEAT1R bits 9:8 clear.
    explicit Stm500(const ModelPlacement& placement) : Model(placement, kStm500Span)
    {
        SetWord(kStmPidr0, 0x63);
        SetWord(kStmPidr1, 0xB9);
        SetWord(kStmTcsr, 0);
        SetWord(kStmFeat1r, 0);
    }

    // syncFeature (bits 9:8 of STMFEAT1R); busyReads (after every STMTCSR
    // write, the next reads show BUSY set: this many, or all of them for
    // 0xFFFFFFFF; until the next write also now); tcsrReads; traceSink (the
    // id of the router); messageMaster and messageChannel (of the next
    // message).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        uint32_t word = 0;
        if (name == "syncFeature" && AsWord(value, word, 0x3)) {
            SetWord(kStmFeat1r, word << 8);
        } else if (name == "busyReads" && AsWord(value, busyReads_)) {
            busyLeft_ = busyReads_;
        } else if (name == "traceSink" && AsWord(value, word, INT_MAX)) {
            traceSink_ = static_cast<int>(word);
        } else if (name == "messageMaster" && AsWord(value, word, 0xFF)) {
            messageMaster_ = static_cast<uint8_t>(word);
        } else if (name == "messageChannel" && AsWord(value, word, 0xFFFF)) {
            messageChannel_ = static_cast<uint16_t>(word);
        } else {
            return Model::SetValue(name, value);
        }
        return true;
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "syncFeature") {
            value = (Word(kStmFeat1r) >> 8) & 0x3;
        } else if (name == "busyReads") {
            value = busyReads_;
        } else if (name == "tcsrReads") {
            value = tcsrReads_;
        } else if (name == "traceSink") {
            value = static_cast<uint64_t>(traceSink_);
        } else if (name == "messageMaster") {
            value = messageMaster_;
        } else if (name == "messageChannel") {
            value = messageChannel_;
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }

    // message: the payload of a message of messageMaster on messageChannel;
    // false when nothing left.
    bool WriteData(const std::string& name, const std::vector<uint8_t>& data) override
    {
        return name == "message" ? Message(data) : Model::WriteData(name, data);
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset != kStmTcsr) {
            return;
        }
        ++tcsrReads_;
        value &= ~kBusy;
        if (busyLeft_ > 0) {
            value |= kBusy;
            if (busyLeft_ != kBusyForever) {
                --busyLeft_;
            }
        }
    }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset != kStmTcsr) {
            return;
        }
        value &= ~kBusy;
        busyLeft_ = busyReads_;
        if ((value & kTcsrEnable) == 0) {
            synchronised_ = false;
            lastMaster_ = -1;
            lastChannel_ = -1;
        }
    }

    bool HasWord(uint32_t offset) const override { return InRanges(offset, kStm500Words); }

private:
    // The message as the stimulus-port writes of its bytes: one 8-bit data
    // packet a byte, the last with a timestamp of the model's clock (it ends
    // the message); master and channel packets go before it when they
    // change. The first message after an enable starts with a
    // synchronisation and the version packet (timestamps of format 3), and
    // every message's stream is padded with null nibbles to whole 32-bit
    // words. False, and nothing leaves, when trace is disabled or goes
    // nowhere (no router, or one that is gone), or for an empty message.
    bool Message(const std::vector<uint8_t>& payload)
    {
        auto* router = dynamic_cast<TraceBufferRouter*>(ModelRegistry::Instance().FindLocked(traceSink_));
        if ((Word(kStmTcsr) & kTcsrEnable) == 0 || router == nullptr || payload.empty()) {
            return false;
        }
        StpNibbleWriter stream;
        if (!synchronised_) {
            stream.Sync().Version(kTimestampFormat);
            synchronised_ = true;
        }
        if (lastMaster_ != messageMaster_) {
            stream.Master8(messageMaster_);
            lastMaster_ = messageMaster_;
            lastChannel_ = -1;
        }
        if (lastChannel_ != messageChannel_) {
            messageChannel_ > 0xFF ? stream.Channel16(messageChannel_)
                                   : stream.Channel8(static_cast<uint8_t>(messageChannel_));
            lastChannel_ = messageChannel_;
        }
        for (std::size_t index = 0; index + 1 < payload.size(); ++index) {
            stream.Data(1, payload[index], StpNibbleWriter::DataForm::kPlain);
        }
        clock_ += kClockStep;
        stream.Data(1, payload.back(), StpNibbleWriter::DataForm::kTimestamp).Timestamp(kTimestampNibbles, clock_);
        while (stream.nibbles().size() % kNibblesPerWord != 0) {
            stream.Nibble(0);
        }
        router->CaptureBytes(stream.Packed());
        return true;
    }

    uint32_t busyReads_ = 0;
    uint32_t busyLeft_ = 0;
    uint32_t tcsrReads_ = 0;
    int traceSink_ = 0;
    uint8_t messageMaster_ = 0;
    uint16_t messageChannel_ = 0;
    // Since the last enable: whether the stream was synchronised, and the
    // master and channel it last named.
    bool synchronised_ = false;
    int lastMaster_ = -1;
    int lastChannel_ = -1;
    uint64_t clock_ = 0;
};

}  // namespace

std::unique_ptr<Model> MakeTraceAggregator(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<TraceAggregator>(placement, parameters.GetWord("moduleId", 0));
}

std::unique_ptr<Model> MakeStm500(const ModelPlacement& placement, const ModelParameters&)
{
    return std::make_unique<Stm500>(placement);
}

}  // namespace EmuTgtLinkSimulation
