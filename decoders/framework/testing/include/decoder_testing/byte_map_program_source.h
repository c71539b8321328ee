// A program data source for tests: ranges of program bytes by address, read
// back by ReadProgramMemory and ReadMemory. Every call is logged unless the
// log is switched off (benchmarks, whose reads would fill it without bound); a
// source switched to fail answers false to every read. GetEndianness answers the
// byte-order byte a test sets, or null.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_data_source.h"

namespace DecoderTesting {

class ByteMapProgramSource : public Qx::Kel::Trace::CProgramDataSourceCoffIF {
public:
    struct Call {
        uint64_t address;
        uint32_t byteCount;
    };

    // The bytes of program at `address` onwards.
    ByteMapProgramSource& Map(uint64_t address, const std::vector<uint8_t>& bytes);
    // What reads report as the load address: the address read plus this.
    ByteMapProgramSource& SetLoadOffset(uint64_t offset);
    ByteMapProgramSource& SetFailing(bool failing);
    // Off: reads are answered as before, and Calls() stays as it is.
    ByteMapProgramSource& SetCallLog(bool keep);
    // Unset: GetEndianness answers null.
    ByteMapProgramSource& SetEndianness(std::optional<uint8_t> byte);

    // A read gives the mapped bytes from `address` on, up to `byteCount` and
    // the end of the range that holds `address` (fewer than asked is still
    // a read); false when no range holds `address`.
    bool ReadProgramMemory(uint64_t address, uint32_t byteCount, uint32_t, uint32_t, uint32_t* status,
                           uint64_t* loadAddress, uint32_t* bytesRead, uint8_t* buffer) override;
    bool ReadMemory(uint64_t address, uint32_t byteCount, uint32_t* bytesRead, uint8_t* buffer) override;
    const uint8_t* GetEndianness() override { return endianness_ ? &*endianness_ : nullptr; }

    // What the decoders never call: nothing read, nothing kept.
    bool ReservedRead1(uint64_t, uint32_t, uint8_t*) override { return false; }
    bool ReservedRead2(uint64_t, uint32_t, uint8_t*) override { return false; }
    bool ReservedRead5(uint64_t, uint32_t, uint8_t*) override { return false; }
    void SetFileName(const char*) override {}
    void SetText(std::string) override {}
    void SetResolveOption(const Qx::Kel::Trace::CpuDescriptor&, Qx::Kel::Trace::ResolveOption) override {}
    bool ReservedRead9(uint64_t, uint32_t, uint8_t*) override { return false; }
    bool ReservedRead10(uint64_t, uint32_t, uint8_t*) override { return false; }

    const std::vector<Call>& Calls() const { return calls_; }

private:
    std::map<uint64_t, std::vector<uint8_t>> ranges_;
    uint64_t loadOffset_ = 0;
    bool failing_ = false;
    bool keepCalls_ = true;
    std::optional<uint8_t> endianness_;
    std::vector<Call> calls_;
};

}  // namespace DecoderTesting
