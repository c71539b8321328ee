// A decode router for the tests of packaging decoders: records every routed
// batch, writes a small output of its own for each, and can be scripted to
// give a timestamp correction, to report a row-less output, or to throw
// DecodeError code 0 (no room) a number of times.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode_router.h"

namespace DecoderTesting {

class RecordingRouter : public Qx::Kel::Trace::CDecodeRouterIF {
public:
    struct Batch {
        std::uint32_t count = 0;
        std::vector<std::uint8_t> records;  // the batch's records as routed
        std::uint32_t room = 0;
        std::uint32_t time = 0;
    };

    // Every routed batch writes this many bytes (the last one 0xFE); 0 writes nothing.
    void SetOutputBytes(std::uint32_t bytes) { outputBytes_ = bytes; }
    // The byte count of a raw sample record's payload (kind 3).
    void SetRawRecordBytes(std::uint32_t bytes) { rawRecordBytes_ = bytes; }
    // The correction of every message record (slot 13).
    void SetTimestampCorrection(std::int32_t correction) { correction_ = correction; }
    // Message batches report a row-less output.
    void SetNoRow(bool noRow) { noRow_ = noRow; }
    // The next `times` message batches throw DecodeError{0, reached}.
    void ThrowNoRoom(int times, std::uint32_t reached) { noRoomThrows_ = times, noRoomReached_ = reached; }
    // Message batches throw what the function throws.
    void ThrowOnMessage(std::function<void()> thrower) { thrower_ = std::move(thrower); }

    // False: batches are counted, not kept (for long runs).
    void KeepBatches(bool keep) { keepBatches_ = keep; }
    const std::vector<Batch>& Batches() const { return batches_; }
    std::uint64_t RoutedCount() const { return routed_; }
    int ResetCount() const { return resets_; }
    // The control words of the routed control records, in order.
    std::vector<std::uint64_t> ControlWords() const;
    // The message records (after the timestamp record) of the routed
    // message batches, with the timestamp their timestamp record carried.
    struct Message {
        std::uint64_t timestamp = 0;
        std::vector<std::uint8_t> record;
    };
    std::vector<Message> Messages() const;

    // CDecoderUnitIF
    void SetDeviceConfigManager(Qx::Kel::Trace::CDeviceConfigManager*) override { }
    void SetChipIdLookup(Qx::Kel::Trace::CChipIdLookup*) override { }
    void GetUnitKind(std::uint32_t* kind) override { *kind = 0; }
    void GetMasterIds(std::vector<std::uint32_t>&) override { }
    void SetMasterIds(const std::vector<std::uint32_t>&) override { }
    void Reserved(std::uint32_t, std::uint32_t) override { }
    void RegisterColumns(std::vector<Qx::Kel::Trace::ColumnRef>&, std::uint32_t, std::uint32_t* count) override
    {
        *count = 0;
    }
    void GetColumnInfo(std::uint32_t, std::int32_t*, std::uint32_t*, bool*, std::string&, std::string&,
                       std::string&) override
    {
    }
    void AddColumn(std::uint32_t, bool) override { }
    void Decode(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t* written) override
    {
        *written = 0;
    }
    void Reset() override { ++resets_; }
    void GetTimestampCorrection(const std::uint8_t*, std::int32_t* correction) override { *correction = correction_; }

    // CDecodeRouterIF
    void SetUnits(const std::vector<Qx::Kel::Trace::CDecoderUnitIF*>&,
                  const Qx::Kel::Trace::DecoderConfiguration*) override
    {
    }
    void GetColumnCount(std::uint32_t* count) override { *count = 0; }
    std::uint32_t Route(std::uint32_t count, const std::uint8_t* records, std::uint32_t space, std::uint8_t* out,
                        std::uint32_t* written, bool* noRow, std::uint32_t time) override;

private:
    std::vector<Batch> batches_;
    std::uint32_t outputBytes_ = 4;
    std::uint32_t rawRecordBytes_ = 4;
    std::int32_t correction_ = 0;
    bool noRow_ = false;
    int noRoomThrows_ = 0;
    std::uint32_t noRoomReached_ = 0;
    std::function<void()> thrower_;
    int resets_ = 0;
    bool keepBatches_ = true;
    std::uint64_t routed_ = 0;
};

}  // namespace DecoderTesting
