#include "platform/message_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the events on the descriptor until the deadline (none: for
// ever): the events that came, 0 when the wait ran out, -1 when it failed.
int WaitFor(int descriptor, short events, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            waitMs = left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
        }
        pollfd watched{descriptor, events, 0};
        const int ready = ::poll(&watched, 1, waitMs);
        if (ready > 0) {
            return watched.revents;
        }
        if (ready == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

std::optional<Clock::time_point> DeadlineOf(std::optional<std::chrono::milliseconds> timeout)
{
    if (!timeout) {
        return std::nullopt;
    }
    return Clock::now() + *timeout;
}

}  // namespace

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
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::nullopt;
    }
    return std::make_pair(MessageChannel(ends[0]), MessageChannel(ends[1]));
}

void MessageChannel::Close()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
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
        if (events <= 0 || (events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
}

MessageChannel::Receipt MessageChannel::Receive(void* buffer, std::size_t capacity, std::size_t* bytes,
                                                std::optional<std::chrono::milliseconds> timeout)
{
    *bytes = 0;
    if (descriptor_ < 0) {
        return Receipt::kFailed;
    }
    const std::optional<Clock::time_point> deadline = DeadlineOf(timeout);
    for (;;) {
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
        if (errno == ECONNRESET) {
            return Receipt::kClosed;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return Receipt::kFailed;
        }
        const int events = WaitFor(descriptor_, POLLIN, deadline);
        if (events == 0) {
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
        const int events = WaitFor(descriptor_, 0, std::nullopt);
        if (events != 0) {
            return;
        }
    }
}

}  // namespace Platform
