// A channel of whole messages between this process and a child it starts: a
// connected pair of local sequenced-packet sockets, one end kept here, the
// other handed to the child (ProcessStart::descriptors), which adopts it.
// Each Send arrives as one Receive, whole; a send to a peer that has gone
// fails instead of raising SIGPIPE. Beside it, a doorbell: a peer that goes
// on working after it has news rings one instead of sending, since the
// system wakes the receiver of a message as the partner of a sender about
// to wait, on the sender's own processor, where the two would then take
// turns. The descriptors are closed on exec.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>

namespace Platform {

// A counter (an eventfd) that one process rings and another waits for; each
// side holds a descriptor of it, as of a channel's end.
class Doorbell {
public:
    // Adopts an open descriptor of such a counter; -1 for none.
    explicit Doorbell(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    ~Doorbell();
    Doorbell(Doorbell&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Doorbell& operator=(Doorbell&& other) noexcept;
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // A new doorbell; nothing when the system refuses one.
    static std::optional<Doorbell> Create();

    int Descriptor() const { return descriptor_; }
    bool Ring();
    // Whether it was rung since the rings were last taken; takes them.
    bool TakeRings();

private:
    int descriptor_;
};

class MessageChannel {
public:
    // Adopts an open descriptor of such a socket (a child's end); -1 for a
    // closed channel.
    explicit MessageChannel(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    ~MessageChannel();
    MessageChannel(MessageChannel&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    MessageChannel& operator=(MessageChannel&& other) noexcept;
    MessageChannel(const MessageChannel&) = delete;
    MessageChannel& operator=(const MessageChannel&) = delete;

    // Both ends of a new channel; nothing when the system refuses one.
    static std::optional<std::pair<MessageChannel, MessageChannel>> CreatePair();

    bool IsOpen() const { return descriptor_ >= 0; }
    int Descriptor() const { return descriptor_; }
    void Close();

    // Sends the message whole, waiting up to `timeout` (none: for ever) for
    // room; false when the peer has gone, the wait ran out or the send failed.
    bool Send(const void* message, std::size_t bytes,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    enum class Receipt { kMessage, kClosed, kTimedOut, kFailed, kRung };
    // Waits up to `timeout` (none: for ever) for the next message and copies
    // it into the buffer, *bytes its size (a longer message is cut to the
    // capacity). kClosed once the peer has closed its end. With a doorbell,
    // the wait also ends when it has been rung (kRung, the rings taken); a
    // message that is there comes first.
    Receipt Receive(void* buffer, std::size_t capacity, std::size_t* bytes,
                    std::optional<std::chrono::milliseconds> timeout = std::nullopt, Doorbell* doorbell = nullptr);

    // Blocks until the peer has closed its end (or the channel fails): for a
    // child's watch over the process that started it.
    void WaitForPeerClose();

private:
    int descriptor_;
};

}  // namespace Platform
