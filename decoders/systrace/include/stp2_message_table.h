// The open STP version 2 messages of a capture by master and channel, for
// CStm2Decoder. A pair has an entry only while its message holds data: a
// routed message gives its entry back to a free list that keeps the data
// buffer's room for the next one, so the table grows with the messages open
// at once, not with the capture. A table by master, in pages of 256 masters
// made as masters are met, holds each master's channels with data (sorted)
// and, for wrapped buffers, a bit for every channel that has ended a message
// since the last Clear (at most 8 KiB a master).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {

// One message of a master and channel.
struct Stp2Message {
    std::uint32_t masterValid = 0;
    std::uint32_t master = 0xFFFF;
    std::uint32_t channelValid = 0;
    std::uint32_t channel = 0xFFFF;
    std::uint8_t errorFlag = 0;
    std::uint8_t errorCode = 0;
    std::uint64_t timestamp = 0;
    // Items, one per data packet: a size byte, then that many bytes of the
    // value, least significant first.
    std::vector<std::uint8_t> data;
};

class Stp2MessageTable {
public:
    // The message of the pair that holds data, or null.
    Stp2Message* Find(std::uint16_t master, std::uint16_t channel)
    {
        const MasterSlot* slot = FindSlot(master);
        if (!slot) return nullptr;
        const std::vector<ChannelEntry>& channels = slot->channels;
        const auto found = FindChannel(channels, channel);
        return found != channels.end() && found->channel == channel ? &messages_[found->message] : nullptr;
    }
    // An empty message of the pair, which must have none: valid until the
    // next Take.
    Stp2Message& Take(std::uint16_t master, std::uint16_t channel);
    // Gives the entry of a message from Take back: its data emptied.
    void Release(Stp2Message& message);
    // The messages of the masters first to last, by master and channel.
    void MessagesOf(std::uint16_t firstMaster, std::uint16_t lastMaster, std::vector<Stp2Message*>& messages);
    // Releases every message and forgets every open pair.
    void Clear();

    // A pair is open once it has ended a message (kept for wrapped buffers).
    bool IsOpen(std::uint16_t master, std::uint16_t channel) const
    {
        const MasterSlot* slot = FindSlot(master);
        if (!slot) return false;
        const std::vector<std::uint64_t>& bits = slot->openChannels;
        const std::size_t word = channel / 64;
        return word < bits.size() && (bits[word] >> (channel % 64) & 1);
    }
    void SetOpen(std::uint16_t master, std::uint16_t channel);
    void ClearOpen(std::uint16_t master, std::uint16_t channel);

    // Message entries held, with data or free for reuse.
    std::size_t Entries() const { return messages_.size(); }
    std::size_t MessagesWithData() const { return withData_.size(); }
    // The bytes the table holds on the heap.
    std::size_t FootprintBytes() const;

private:
    struct ChannelEntry {
        std::uint16_t channel;
        std::uint32_t message;  // index into messages_
    };
    struct MasterSlot {
        std::vector<ChannelEntry> channels;  // with data, by channel
        std::vector<std::uint64_t> openChannels;  // a bit a channel
    };

    // The channel's entry or the first one after it.
    static std::vector<ChannelEntry>::const_iterator FindChannel(const std::vector<ChannelEntry>& channels,
                                                                std::uint16_t channel)
    {
        return std::lower_bound(channels.begin(), channels.end(), channel,
                                [](const ChannelEntry& entry, std::uint16_t wanted) { return entry.channel < wanted; });
    }
    using MasterPage = std::array<MasterSlot, 256>;

    const MasterSlot* FindSlot(std::uint16_t master) const
    {
        const std::size_t page = master >> 8;
        return page < masters_.size() && masters_[page] ? &(*masters_[page])[master & 0xFF] : nullptr;
    }
    MasterSlot* FindSlot(std::uint16_t master)
    {
        return const_cast<MasterSlot*>(static_cast<const Stp2MessageTable*>(this)->FindSlot(master));
    }
    MasterSlot& SlotOf(std::uint16_t master);  // made when missing

    // By the master's high byte, as far as the highest met.
    std::vector<std::unique_ptr<MasterPage>> masters_;
    std::vector<Stp2Message> messages_;  // the entries
    std::vector<std::uint32_t> withDataPosition_;  // of each entry with data, its place in withData_
    std::vector<std::uint32_t> withData_;  // the entries with data, in no order
    std::vector<std::uint32_t> free_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
