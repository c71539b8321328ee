/*
 * Carries whole messages between the two ends of a Unix socket pair and lets a waiting receiver be
 * woken through a second descriptor, the doorbell. Send and Receive first try the transfer without
 * blocking, poll only when it would block and then try again; one deadline, fixed at the start,
 * covers all rounds. Both classes own their descriptor, with -1 for none, and move assignment
 * closes the old one before it takes over the other's.
 */
#include "platform/message_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the events on the descriptor (or for the other descriptor to be
// readable, when there is one) until the deadline (none: for ever): the
// events that came on the first, 0 when the wait ran out or only the other
// is readable, -1 when it failed.
int WaitFor(int descriptor, short events, std::optional<Clock::time_point> deadline, int other = -1)
{
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            // Rounded up: with 0.4 ms left, poll waits 1 ms, where rounding down would give 0 and
            // make callers spin until the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            waitMs = left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
        }
        pollfd watched[2] = {{descriptor, events, 0}, {other, POLLIN, 0}};
        const int ready = ::poll(watched, other >= 0 ? 2 : 1, waitMs);
        if (ready > 0) {
            return watched[0].revents;
        }
        if (ready == 0) {
            return 0;
        }
        // After a signal the time left is worked out anew from the deadline, so interruptions do
        // not lengthen the wait.
        if (errno != EINTR) {
            return -1;
        }
    }
}

std::optional<Clock::time_point> DeadlineOf(std::optional<std::chrono::milliseconds> timeout)
{
    // No timeout means no deadline. A timeout of 0 gives a deadline that has already come: the
    // transfer is tried and poll looks once without waiting.
    if (!timeout) {
        return std::nullopt;
    }
    return Clock::now() + *timeout;
}

}  // namespace

Doorbell::~Doorbell()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

Doorbell& Doorbell::operator=(Doorbell&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

std::optional<Doorbell> Doorbell::Create()
{
    // Non-blocking, so that TakeRings can ask for rings when there are none without getting stuck
    // in read.
    const int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0) {
        return std::nullopt;
    }
    return Doorbell(descriptor);
}

bool Doorbell::Ring()
{
    const std::uint64_t one = 1;
    ssize_t written = 0;
    do {
        written = ::write(descriptor_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(sizeof one);
}

// The read takes the whole count and sets it back to 0: after three rings the first call returns
// true and the next one false.
bool Doorbell::TakeRings()
{
    std::uint64_t rings = 0;
    ssize_t got = 0;
    do {
        got = ::read(descriptor_, &rings, sizeof rings);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof rings) && rings != 0;
}

MessageChannel::~MessageChannel()
{
    Close();
}

MessageChannel& MessageChannel::operator=(MessageChannel&& other) noexcept
{
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

std::optional<std::pair<MessageChannel, MessageChannel>> MessageChannel::CreatePair()
{
    int ends[2];
    // SOCK_SEQPACKET keeps the bounds of messages, so one send is met by one recv. The ends close
    // on exec unless they are handed on explicitly.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::nullopt;
    }
    return std::make_pair(MessageChannel(ends[0]), MessageChannel(ends[1]));
}

void MessageChannel::Close()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        // Makes a further Close do nothing, such as the destructor's; the number may by then
        // belong to another open file.
        descriptor_ = -1;
    }
}

bool MessageChannel::Send(const void* message, std::size_t bytes, std::optional<std::chrono::milliseconds> timeout)
{
    if (descriptor_ < 0) {
        return false;
    }
    const std::optional<Clock::time_point> deadline = DeadlineOf(timeout);
    for (;;) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return, where SIGPIPE would by
        // default end the process.
        const ssize_t sent = ::send(descriptor_, message, bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            return static_cast<std::size_t>(sent) == bytes;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        const int events = WaitFor(descriptor_, POLLOUT, deadline);
        // No second descriptor is watched here, so 0 can only mean that the time ran out.
        if (events <= 0 || (events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
}

MessageChannel::Receipt MessageChannel::Receive(void* buffer, std::size_t capacity, std::size_t* bytes,
                                                std::optional<std::chrono::milliseconds> timeout, Doorbell* doorbell)
{
    *bytes = 0;
    if (descriptor_ < 0) {
        return Receipt::kFailed;
    }
    const std::optional<Clock::time_point> deadline = DeadlineOf(timeout);
    for (;;) {
        // The buffer must fit the largest message: what exceeds the capacity is cut off and lost.
        // Messages come before rings, and those sent before the peer closed are still delivered.
        const ssize_t received = ::recv(descriptor_, buffer, capacity, MSG_DONTWAIT);
        if (received > 0) {
            *bytes = static_cast<std::size_t>(received);
            return Receipt::kMessage;
        }
        // A message of no bytes is never sent here: 0 is the peer's close.
        if (received == 0) {
            return Receipt::kClosed;
        }
        if (errno == EINTR) {
            continue;
        }
        // The peer closed while messages sent to it were still unread; for the caller that is a
        // close like any other.
        if (errno == ECONNRESET) {
            return Receipt::kClosed;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return Receipt::kFailed;
        }
        if (doorbell != nullptr && doorbell->TakeRings()) {
            return Receipt::kRung;
        }
        const int events = WaitFor(descriptor_, POLLIN, deadline, doorbell != nullptr ? doorbell->Descriptor() : -1);
        // Nothing came on the socket, so the doorbell may have ended the wait. If a message came
        // as well, events is not 0: the next round delivers the message and the ring stays for a
        // later call.
        if (events == 0 && doorbell != nullptr && doorbell->TakeRings()) {
            return Receipt::kRung;
        }
        if (events == 0) {
            // Only the doorbell woke it, and its rings are gone: wait on.
            if (!deadline || Clock::now() < *deadline) {
                continue;
            }
            return Receipt::kTimedOut;
        }
        if (events < 0 || (events & POLLNVAL) != 0) {
            return Receipt::kFailed;
        }
        // Readable, or the peer gone (the next recv tells which).
    }
}

void MessageChannel::WaitForPeerClose()
{
    if (descriptor_ < 0) {
        return;
    }
    for (;;) {
        // Asks for no events, yet poll still reports a hang-up or an error. Arriving messages
        // therefore do not end the wait and stay queued; a failed poll does end it.
        const int events = WaitFor(descriptor_, 0, std::nullopt);
        if (events != 0) {
            return;
        }
    }
}

}  // namespace Platform
