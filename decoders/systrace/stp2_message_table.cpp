/*
 * Keeps messages in one pool and finds them by master and channel through pages of masters.
 * Messages are named by index, because the pool can move when it grows, and freed indexes are used
 * again. A list of the indexes in use, with each one's place in it, lets a release drop its index
 * without a search. The open-channel bits are separate from the messages: taking or releasing one
 * does not touch them, but Clear drops them with the masters.
 */
#include "stp2_message_table.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// A free entry keeps at most this much room for its next message, so that a
// rare long message does not hold its buffer for the rest of the capture.
constexpr std::size_t kKeptDataBytes = 0x1000;

// Counts capacity, not size; memory owned by the elements themselves has to be added by the
// caller.
template <typename T>
std::size_t HeapBytes(const std::vector<T>& values)
{
    return values.capacity() * sizeof(T);
}

}  // namespace

// Master 0x1234 is entry 0x34 of page 0x12. Pages are heap objects of their own, so a slot
// reference stays valid when masters_ grows.
Stp2MessageTable::MasterSlot& Stp2MessageTable::SlotOf(std::uint16_t master)
{
    const std::size_t page = master >> 8;
    if (page >= masters_.size()) masters_.resize(page + 1);
    if (!masters_[page]) masters_[page] = std::make_unique<MasterPage>();
    return (*masters_[page])[master & 0xFF];
}

// The pair must have no message yet, as nothing here looks for one. The reference, like the
// pointers from MessagesOf, holds only until a later Take makes messages_ grow.
Stp2Message& Stp2MessageTable::Take(std::uint16_t master, std::uint16_t channel)
{
    MasterSlot& slot = SlotOf(master);
    std::uint32_t index = 0;
    if (free_.empty()) {
        index = static_cast<std::uint32_t>(messages_.size());
        messages_.emplace_back();
        withDataPosition_.push_back(0);
    } else {
        index = free_.back();
        free_.pop_back();
    }
    slot.channels.insert(FindChannel(slot.channels, channel), ChannelEntry{channel, index});
    withDataPosition_[index] = static_cast<std::uint32_t>(withData_.size());
    withData_.push_back(index);
    Stp2Message& message = messages_[index];
    message.masterValid = 1;
    message.master = master;
    message.channelValid = 1;
    message.channel = channel;
    message.errorFlag = 0;
    message.errorCode = 0;
    message.timestamp = 0;
    return message;
}

// Needs the very element of messages_, not a copy, since the index comes from its address. Master
// and channel must still be those set by Take, since they lead back to the entry.
void Stp2MessageTable::Release(Stp2Message& message)
{
    const auto index = static_cast<std::uint32_t>(&message - messages_.data());
    std::vector<ChannelEntry>& channels = FindSlot(static_cast<std::uint16_t>(message.master))->channels;
    channels.erase(FindChannel(channels, static_cast<std::uint16_t>(message.channel)));
    const std::uint32_t position = withDataPosition_[index];
    // The last index fills the gap: releasing 7 from 4, 7, 9 leaves 4, 9, and the place of 9
    // becomes 1.
    withData_[position] = withData_.back();
    withDataPosition_[withData_[position]] = position;
    withData_.pop_back();
    message.data.clear();
    if (message.data.capacity() > kKeptDataBytes) std::vector<std::uint8_t>().swap(message.data);
    free_.push_back(index);
}

void Stp2MessageTable::MessagesOf(std::uint16_t firstMaster, std::uint16_t lastMaster,
                                  std::vector<Stp2Message*>& messages)
{
    messages.clear();
    for (std::uint32_t index : withData_) {
        Stp2Message& message = messages_[index];
        if (message.master >= firstMaster && message.master <= lastMaster) messages.push_back(&message);
    }
    std::sort(messages.begin(), messages.end(), [](const Stp2Message* a, const Stp2Message* b) {
        return a->master != b->master ? a->master < b->master : a->channel < b->channel;
    });
}

// The messages have to go before the masters, because Release looks up each message's slot.
void Stp2MessageTable::Clear()
{
    while (!withData_.empty()) Release(messages_[withData_.back()]);
    // The masters go too: a capture of many masters gives their room back at
    // the next resynchronisation.
    masters_.clear();
    masters_.shrink_to_fit();
}

void Stp2MessageTable::SetOpen(std::uint16_t master, std::uint16_t channel)
{
    std::vector<std::uint64_t>& bits = SlotOf(master).openChannels;
    const std::size_t word = channel / 64;
    if (word >= bits.size()) bits.resize(word + 1);
    // Channel 130 is bit 2 of word 2. The one must be 64 bits wide, or shifts past 31 would be
    // undefined.
    bits[word] |= std::uint64_t{1} << (channel % 64);
}

void Stp2MessageTable::ClearOpen(std::uint16_t master, std::uint16_t channel)
{
    // FindSlot is used because SlotOf would create a page just to clear a bit in it. A word beyond
    // the vector means that the channel is not open.
    MasterSlot* slot = FindSlot(master);
    if (!slot) return;
    std::vector<std::uint64_t>& bits = slot->openChannels;
    const std::size_t word = channel / 64;
    if (word < bits.size()) bits[word] &= ~(std::uint64_t{1} << (channel % 64));
}

std::size_t Stp2MessageTable::FootprintBytes() const
{
    std::size_t bytes = HeapBytes(masters_) + HeapBytes(messages_) + HeapBytes(withDataPosition_) +
                        HeapBytes(withData_) + HeapBytes(free_);
    for (const std::unique_ptr<MasterPage>& page : masters_) {
        if (!page) continue;
        bytes += sizeof(MasterPage);
        for (const MasterSlot& slot : *page) bytes += HeapBytes(slot.channels) + HeapBytes(slot.openChannels);
    }
    for (const Stp2Message& message : messages_) bytes += HeapBytes(message.data);
    return bytes;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
