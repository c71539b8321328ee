#include "models/system_trace_sources.h"

#include <climits>
#include <map>
#include <utility>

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
constexpr uint32_t kStmSyncr = 0xE90;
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
// STMSYNCR's COUNT: the bytes of trace between two synchronisations.
constexpr uint32_t kSyncCountBits = 0xFF8;

// The stimulus ports as the masters write them: master m's port (channel) c
// at the stimulus base + m * 0x10000 + c * 0x100. A word written to a port's
// data address adds its low byte to the message; one written to its data
// address with marker and timestamp adds the byte and ends the message.
constexpr uint32_t kStimulusSpan = 0x1000000;
constexpr uint32_t kMasterStride = 0x10000;
constexpr uint32_t kPortStride = 0x100;
constexpr uint32_t kPortDataMarkedStamped = 0x00;
constexpr uint32_t kPortData = 0x18;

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
// are set by parameter or value, and STMTCSR whose BUSY bit (23) reads set
// for a number of reads after each write, or always. While STMTCSR.EN is
// set, the messages software masters write leave it as STP version 2 trace
// into the byte capture of the router its trace output feeds, synchronised
// (ASYNC and VERSION, the master and channel named again) before the first
// message and again before the first message once STMSYNCR's COUNT (bits
// 11:3, bytes; 0 for none) bytes have left since the last synchronisation. With a stimulus base
// (an offset from the base), the masters write them through its stimulus
// ports; a test also writes them through the data "message". The SoC's
// hardware modules put messages of words into its stream.
class Stm500 final : public Model, public SystemTraceStream {
public:
    // Idle, FEAT1R bits 9:8 as given, STMSYNCR 0.
    Stm500(const ModelPlacement& placement, uint32_t stimulusOffset, uint32_t syncFeature)
        : Model(placement, kStm500Span), stimulusOffset_(stimulusOffset)
    {
        SetWord(kStmPidr0, 0x63);
        SetWord(kStmPidr1, 0xB9);
        SetWord(kStmTcsr, 0);
        SetWord(kStmFeat1r, (syncFeature & 0x3) << 8);
        SetWord(kStmSyncr, 0);
        if (stimulusOffset_ != 0) {
            AnswerAlso(stimulusOffset_, stimulusOffset_ + kStimulusSpan - 4);
        }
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
        return name == "message" ? Message(messageMaster_, messageChannel_, data) : Model::WriteData(name, data);
    }

    bool MessageWords(uint8_t master, uint16_t channel, const std::vector<uint32_t>& words) override
    {
        return Message(master, channel, words, 4);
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
        if (IsStimulus(offset)) {
            Stimulus(offset - stimulusOffset_, value);
            return;
        }
        if (offset != kStmTcsr) {
            return;
        }
        value &= ~kBusy;
        busyLeft_ = busyReads_;
        if ((value & kTcsrEnable) == 0) {
            synchronised_ = false;
            lastMaster_ = -1;
            lastChannel_ = -1;
            pending_.clear();
        }
    }

    bool HasWord(uint32_t offset) const override { return IsStimulus(offset) || InRanges(offset, kStm500Words); }

private:
    bool IsStimulus(uint32_t offset) const
    {
        return stimulusOffset_ != 0 && offset >= stimulusOffset_ && offset - stimulusOffset_ < kStimulusSpan;
    }

    // A master's write to one of its ports; a port's other words take
    // nothing.
    void Stimulus(uint32_t port, uint32_t value)
    {
        const auto master = static_cast<uint8_t>(port / kMasterStride);
        const auto channel = static_cast<uint16_t>(port % kMasterStride / kPortStride);
        const uint32_t address = port % kPortStride;
        if (address != kPortData && address != kPortDataMarkedStamped) {
            return;
        }
        std::vector<uint8_t>& payload = pending_[{master, channel}];
        payload.push_back(static_cast<uint8_t>(value));
        if (address == kPortDataMarkedStamped) {
            Message(master, channel, payload);
            pending_.erase({master, channel});
        }
    }

    // The message as the stimulus-port writes of its bytes: one 8-bit data
    // packet a byte.
    bool Message(uint8_t master, uint16_t channel, const std::vector<uint8_t>& payload)
    {
        return Message(master, channel, std::vector<uint32_t>(payload.begin(), payload.end()), 1);
    }

    // A message of elements of that many bytes, one data packet each, the
    // last with a timestamp of the model's clock (it ends the message);
    // master and channel packets go before it when they change. The first
    // message after an enable, and the first once the synchronisation
    // period has run out, start with a synchronisation and the version
    // packet (timestamps of format 3) and name their master and channel
    // again, and every message's stream is padded
    // with null nibbles to whole 32-bit words. False, and nothing leaves,
    // when trace is disabled or goes nowhere (no router, or one that is
    // gone), or for an empty message.
    bool Message(uint8_t master, uint16_t channel, const std::vector<uint32_t>& elements, uint32_t elementBytes)
    {
        auto* router = dynamic_cast<TraceBufferRouter*>(ModelRegistry::Instance().FindLocked(traceSink_));
        if ((Word(kStmTcsr) & kTcsrEnable) == 0 || router == nullptr || elements.empty()) {
            return false;
        }
        StpNibbleWriter stream;
        const uint32_t syncPeriod = Word(kStmSyncr) & kSyncCountBits;
        if (!synchronised_ || (syncPeriod != 0 && bytesSinceSync_ >= syncPeriod)) {
            stream.Sync().Version(kTimestampFormat);
            synchronised_ = true;
            bytesSinceSync_ = 0;
            lastMaster_ = -1;
        }
        if (lastMaster_ != master) {
            stream.Master8(master);
            lastMaster_ = master;
            lastChannel_ = -1;
        }
        if (lastChannel_ != channel) {
            channel > 0xFF ? stream.Channel16(channel) : stream.Channel8(static_cast<uint8_t>(channel));
            lastChannel_ = channel;
        }
        for (std::size_t index = 0; index + 1 < elements.size(); ++index) {
            stream.Data(elementBytes, elements[index], StpNibbleWriter::DataForm::kPlain);
        }
        clock_ += kClockStep;
        stream.Data(elementBytes, elements.back(), StpNibbleWriter::DataForm::kTimestamp)
            .Timestamp(kTimestampNibbles, clock_);
        while (stream.nibbles().size() % kNibblesPerWord != 0) {
            stream.Nibble(0);
        }
        const std::vector<uint8_t> bytes = stream.Packed();
        bytesSinceSync_ += bytes.size();
        router->CaptureBytes(bytes);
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
    uint64_t bytesSinceSync_ = 0;
    int lastMaster_ = -1;
    int lastChannel_ = -1;
    uint64_t clock_ = 0;
    const uint32_t stimulusOffset_;
    // The bytes written so far of each master's message on each channel.
    std::map<std::pair<uint8_t, uint16_t>, std::vector<uint8_t>> pending_;
};

constexpr uint32_t kMipiRevision = 0x000;
constexpr uint32_t kMipiSysStat = 0x014;
constexpr uint32_t kMipiSwmCtrl0 = 0x024;
constexpr uint32_t kMipiAtbPointer = 0x048;
constexpr uint32_t kMipiPid0 = 0xFE0;
constexpr uint32_t kMipiPid1 = 0xFE4;
constexpr uint32_t kMipiStmSpan = 0xFE8;
// REVISION; SYSSTAT; SWMCTRL0 to ATB_ID; the identification registers.
constexpr WordRange kMipiStmWords[] = {
    {kMipiRevision, kMipiRevision}, {kMipiSysStat, kMipiSysStat}, {kMipiSwmCtrl0, 0x04C}, {kMipiPid0, kMipiPid1}};
constexpr uint32_t kFifoEmpty = 0x100;
constexpr uint32_t kApplicationOwns = 0x10000000;

// The MIPI STM module: REVISION as placed (bits 10:8 choose its output),
// PID0 and PID1 as placed, SYSSTAT whose FIFO-empty bit (8) reads clear for
// a number of reads, or always, SWMCTRL0 whose bit 28 reads set while the
// application owns the module, whatever is written, and the word at 0x048,
// which reads the ATB head pointers (ATB_POINTER) and takes the
// synchronisation period when written (ATB_SYNC). The other registers are
// plain words.
class MipiStm final : public Model {
public:
    // Free, its FIFO empty, the head pointers 0.
    MipiStm(const ModelPlacement& placement, uint32_t revision, uint32_t pid0, uint32_t pid1)
        : Model(placement, kMipiStmSpan)
    {
        SetWord(kMipiRevision, revision);
        SetWord(kMipiPid0, pid0);
        SetWord(kMipiPid1, pid1);
        SetWord(kMipiSysStat, kFifoEmpty);
        SetWord(kMipiSwmCtrl0, 0);
        SetWord(kMipiAtbPointer, 0);
    }

    // applicationOwns (flag); fifoBusyReads (the next this many SYSSTAT
    // reads show the FIFO not empty, 0xFFFFFFFF all of them); sysstatReads
    // (read: SYSSTAT reads so far); atbPointer (what ATB_POINTER reads);
    // atbSync (read: the last ATB_SYNC written).
    bool SetValue(const std::string& name, uint64_t value) override
    {
        uint32_t word = 0;
        if (name == "applicationOwns" && AsWord(value, word, 1)) {
            applicationOwns_ = word != 0;
            return true;
        }
        if (name == "fifoBusyReads") {
            return AsWord(value, fifoBusyLeft_);
        }
        if (name == "atbPointer") {
            return AsWord(value, atbPointer_);
        }
        return Model::SetValue(name, value);
    }

    bool GetValue(const std::string& name, uint64_t& value) override
    {
        if (name == "applicationOwns") {
            value = applicationOwns_ ? 1 : 0;
        } else if (name == "fifoBusyReads") {
            value = fifoBusyLeft_;
        } else if (name == "sysstatReads") {
            value = sysstatReads_;
        } else if (name == "atbPointer") {
            value = atbPointer_;
        } else if (name == "atbSync") {
            value = Word(kMipiAtbPointer);
        } else {
            return Model::GetValue(name, value);
        }
        return true;
    }

protected:
    void OnRead(uint32_t offset, uint32_t& value) override
    {
        if (offset == kMipiSysStat) {
            ++sysstatReads_;
            value |= kFifoEmpty;
            if (fifoBusyLeft_ > 0) {
                value &= ~kFifoEmpty;
                if (fifoBusyLeft_ != kBusyForever) {
                    --fifoBusyLeft_;
                }
            }
        } else if (offset == kMipiSwmCtrl0) {
            value = applicationOwns_ ? value | kApplicationOwns : value & ~kApplicationOwns;
        } else if (offset == kMipiAtbPointer) {
            value = atbPointer_;
        }
    }

    void OnWrite(uint32_t offset, uint32_t& value) override
    {
        if (offset == kMipiRevision || offset == kMipiSysStat || offset == kMipiPid0 || offset == kMipiPid1) {
            value = Word(offset);
        } else if (offset == kMipiSwmCtrl0) {
            value &= ~kApplicationOwns;
        }
    }

    bool HasWord(uint32_t offset) const override { return InRanges(offset, kMipiStmWords); }

private:
    bool applicationOwns_ = false;
    uint32_t fifoBusyLeft_ = 0;
    uint32_t sysstatReads_ = 0;
    uint32_t atbPointer_ = 0;
};

}  // namespace

std::unique_ptr<Model> MakeTraceAggregator(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<TraceAggregator>(placement, parameters.GetWord("moduleId", 0));
}

std::unique_ptr<Model> MakeStm500(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<Stm500>(placement, parameters.GetWord("stimulusOffset", 0),
                                    parameters.GetWord("syncFeature", 0));
}

std::unique_ptr<Model> MakeMipiStm(const ModelPlacement& placement, const ModelParameters& parameters)
{
    return std::make_unique<MipiStm>(placement, parameters.GetWord("revision", 0x400), parameters.GetWord("pid0", 0),
                                     parameters.GetWord("pid1", 0));
}

}  // namespace EmuTgtLinkSimulation
