// Byte streams of Arm program-flow trace, written packet by packet from the
// architecture's packet formats: ETMv4 instruction trace, PTM and ETMv3. Each
// call writes the packet it names. The simulation's trace units emit with
// them; every encoder also keeps the names of the packets it meant, in
// OpenCSD's packet-type names, so that a test can hold the encoder against an
// independent packet decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace EmuTgtLinkSimulation {

class PacketStream {
public:
    // What the stream keeps besides its bytes: the packets' names, for a
    // test, or nothing, for a trace unit's long run.
    enum class Names { kKept, kDropped };

    explicit PacketStream(Names names = Names::kKept) : keepNames_(names == Names::kKept) {}

    // The bytes written and not yet taken.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    const std::vector<std::string>& Packets() const { return packets_; }
    // Every byte written since the stream began, taken or not.
    std::uint64_t Written() const { return taken_ + bytes_.size(); }
    // Moves out the bytes not yet taken, all but the last (count % multiple)
    // ones, which stay for the next take: a sink that takes whole words gets
    // a stream cut at word boundaries only.
    std::vector<std::uint8_t> TakeBytes(std::size_t multiple = 1);

protected:
    void Packet(const char* name, const std::vector<std::uint8_t>& bytes);
    void Packet(const char* name, std::initializer_list<std::uint8_t> bytes);

private:
    bool keepNames_;
    std::uint64_t taken_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::string> packets_;
};

// Why an ETMv3 or PTM instruction synchronisation is sent: the trace was
// enabled, or the unit's synchronisation period ran out.
enum class ISyncReason : std::uint8_t { kPeriodic = 0, kTraceEnabled = 1 };

// ETMv4 instruction trace, as a trace unit writes it with the decoders' test
// settings (ArmTraceTesting::CoresightSettings): no branch broadcast, commit
// option 1.
class Etmv4Encoder : public PacketStream {
public:
    using PacketStream::PacketStream;

    // Eleven 0x00 bytes and 0x80.
    Etmv4Encoder& Async();
    // With cycle counting the cycle-count threshold is 1.
    Etmv4Encoder& TraceInfo(bool cycleCounting);
    Etmv4Encoder& TraceOn();
    // Address with context, Non-secure EL1: 32-bit IS0 (A32) or IS1 (Thumb),
    // or 64-bit IS0 (A64).
    Etmv4Encoder& AddressWithContext32(std::uint32_t address, bool thumb);
    Etmv4Encoder& AddressWithContext64(std::uint64_t address);
    // Long address without context.
    Etmv4Encoder& LongAddress32(std::uint32_t address, bool thumb);
    Etmv4Encoder& LongAddress64(std::uint64_t address);
    // Atom format 1: one E (executed) or N atom.
    Etmv4Encoder& Atom(bool executed);
    // The exception of this type; the return address follows in an address
    // packet of its own.
    Etmv4Encoder& Exception(std::uint16_t type);
    Etmv4Encoder& Timestamp(std::uint64_t value, std::optional<std::uint32_t> cycles = std::nullopt);
    // Cycle count format 1.
    Etmv4Encoder& CycleCount(std::uint32_t count);
};

class PtmEncoder : public PacketStream {
public:
    using PacketStream::PacketStream;

    // Five 0x00 bytes and 0x80.
    PtmEncoder& Async();
    // Instruction synchronisation, Non-secure.
    PtmEncoder& ISync(std::uint32_t address, bool thumb, ISyncReason reason = ISyncReason::kTraceEnabled);
    PtmEncoder& Atom(bool executed);
};

class Etmv3Encoder : public PacketStream {
public:
    using PacketStream::PacketStream;

    // Five 0x00 bytes and 0x80.
    Etmv3Encoder& Async();
    // Instruction synchronisation, Non-secure.
    Etmv3Encoder& ISync(std::uint32_t address, bool thumb, ISyncReason reason = ISyncReason::kTraceEnabled);
    // A format-1 P-header: `executed` E atoms (up to 15), then an N atom when
    // asked.
    Etmv3Encoder& Atoms(unsigned executed, bool thenNotExecuted);
};

}  // namespace EmuTgtLinkSimulation
