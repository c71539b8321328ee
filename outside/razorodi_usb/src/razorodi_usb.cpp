// The board's USB driver stand-in: the boards a test attaches, each opened
// by position, its string descriptor 3 holding the serial number, its bulk
// endpoints carrying the GDB remote protocol to the board's firmware, the
// faults a test injects, and a log of every call.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RazorodiUsbTesting.h"
#include "gdb_frames.h"
#include "gdb_stub.h"
#include "razorodi_usb.h"
#include "stand_in_support/call_log.h"

namespace {

using Clock = std::chrono::steady_clock;

// The most one read gives.
constexpr uint32_t kLargestRead = 512;

// ReadFail, Late and the reply kinds act where the reply is queued, ShortWrite where the write is
// taken. None doubles as the answer for a name that is not known.
enum class FaultKind { None, Reply, BadChecksum, Late, NoReply, ShortWrite, ReadFail };

// Applies to a window of writes: the first `skip` pass untouched, the next `count` get the fault,
// and later ones pass again.
struct Fault {
    FaultKind kind = FaultKind::None;
    uint32_t skip = 0;
    // With 0 the window is empty, so the fault touches no write.
    uint32_t count = 0;
    // Read for the Reply kind alone, as the payload sent in place of the firmware's answer.
    std::string text;
    uint32_t ms = 0;
};

// Reply bytes on their way to the host, readable from `due` on.
struct QueuedBytes {
    std::string bytes;
    Clock::time_point due;
    // Makes the read that meets these bytes fail once. The bytes stay queued, so the read after it
    // gets them.
    bool failFirstRead = false;
};

// One attached board. It outlives its handles: closing one leaves the firmware, the fault and the
// request list as they are.
struct Board {
    Board(const std::string& serialNumber, const std::string& target)
        : serial(serialNumber), firmware(target.empty() ? nullptr : SimTarget_Get(target.c_str()))
    {
    }

    // The fault that applies to the write being taken, if any; each write
    // counts.
    const Fault* FaultOfThisWrite()
    {
        // Counts from 0 and moves on whether or not a fault applies. With skip 1 and count 1,
        // write 0 fails `write >= skip`, write 1 gives 1 - 1 = 0 < 1 and is hit, write 2 gives 1 <
        // 1 and passes.
        const uint32_t write = writesSinceFault++;
        // `write >= fault.skip` has to come before the subtraction: both are unsigned, and a
        // smaller `write` would wrap to a huge number.
        const bool applies = fault.kind != FaultKind::None && write >= fault.skip && write - fault.skip < fault.count;
        return applies ? &fault : nullptr;
    }

    std::string serial;
    RazorodiUsbSim::GdbStub firmware;
    // Keeps the start of a frame between writes, so a request may arrive in pieces.
    RazorodiUsbSim::FrameAssembler frames;
    // One line a frame, also for frames whose checksum is wrong and which get no reply.
    std::string requests;
    // Sorted by `due`, so looking at the front is enough to know whether anything can be read.
    std::deque<QueuedBytes> replies;
    uint32_t readChunk = kLargestRead;
    // Put in front of the `$` of each reply, outside its checksum.
    std::string noise;
    Fault fault;
    uint32_t writesSinceFault = 0;
};

// The state shared by all entry points. The helpers below take it by reference and do no locking,
// so their caller must hold `lock`.
struct Simulation {
    std::mutex lock;
    // Told when reply bytes are queued and when handles or boards go.
    std::condition_variable changed;
    // A board's position is its index here. Boards are added at the end and removed all at once,
    // so a position keeps its meaning while the board exists.
    std::vector<std::unique_ptr<Board>> boards;
    // Open handles and the position of their board.
    std::map<RAZORODI_HANDLE, std::size_t> open;
    // Not set back by a reset, so a handle from before it does not match one opened later.
    uintptr_t lastHandle = 0;
    std::string log;
};

// Made once and never destroyed: a library may call in at exit.
Simulation& State()
{
    // Initialisation of a local static is thread-safe, so the first calls may come from several
    // threads at once.
    static Simulation& simulation = *new Simulation;
    return simulation;
}

// Passes the result through, so that an entry point can log and return in one statement and the
// log shows the value the caller gets.
template <typename Result>
Result Logged(Simulation& state, const std::string& call, Result result)
{
    state.log += call + " = " + std::to_string(result) + "\n";
    return result;
}

Board* BoardAt(Simulation& state, uint32_t position)
{
    return position < state.boards.size() ? state.boards[position].get() : nullptr;
}

// Goes from handle to position to board. Null means the handle was not opened, was closed, or went
// with its boards.
Board* BoardOf(Simulation& state, RAZORODI_HANDLE device)
{
    const auto found = state.open.find(device);
    return found != state.open.end() ? BoardAt(state, static_cast<uint32_t>(found->second)) : nullptr;
}

std::string Identity(uint16_t vendorId, uint16_t productId, const char* interfaceGuid)
{
    // Two four-digit numbers, three spaces and the terminator take 12 bytes.
    char ids[16];
    std::snprintf(ids, sizeof ids, " %04x %04x ", vendorId, productId);
    // A std::string must not be built from a null pointer, so a null GUID is logged as a word.
    return ids + std::string(interfaceGuid != nullptr ? interfaceGuid : "(null)");
}

// Both open functions end here with the lock held. A board that is already open may be opened
// again; the handles then share its one reply queue.
RAZORODI_HANDLE OpenLocked(Simulation& state, const std::string& call, uint16_t vendorId, uint16_t productId,
                           const char* interfaceGuid, uint32_t position, uint32_t openMode, int32_t* opened)
{
    // The null test guards the strcmp, which tells upper from lower case.
    const bool ours = vendorId == RAZORODI_USB_VENDOR_ID && productId == RAZORODI_USB_PRODUCT_ID &&
                      interfaceGuid != nullptr && std::strcmp(interfaceGuid, RAZORODI_USB_INTERFACE_GUID) == 0;
    RAZORODI_HANDLE handle = nullptr;
    if (ours && position < state.boards.size()) {
        // A number, not the address of anything: it has meaning as a key of `open` alone. Counting
        // before adding makes the first one 0x52000001.
        handle = reinterpret_cast<RAZORODI_HANDLE>(0x52000000u + ++state.lastHandle);
        state.open[handle] = position;
        // A link starts with nothing of an earlier one on its way.
        if (openMode == RAZORODI_OPEN_TO_USE) {
            // Only the link is emptied. The firmware's state, the fault with its write count and
            // the request list carry over to the new handle.
            state.boards[position]->replies.clear();
            state.boards[position]->frames.Reset();
        }
    }
    if (opened != nullptr) {
        *opened = handle != nullptr ? 1 : 0;
    }
    Logged(state, call, handle != nullptr ? 1 : 0);
    return handle;
}

// The firmware's answer to one request, framed and queued after the noise,
// as the fault of its write says.
void QueueReply(Simulation& state, Board& board, const std::string& request, const Fault* fault)
{
    const FaultKind kind = fault != nullptr ? fault->kind : FaultKind::None;
    // A Reply fault replaces the call to the firmware, so the request has no effect on the target.
    // For the other kinds the firmware carries the request out, NoReply included, where just the
    // answer is lost.
    const std::string reply = kind == FaultKind::Reply ? fault->text : board.firmware.Answer(request);
    if (kind == FaultKind::NoReply) {
        return;
    }
    // The bad checksum, the delay and the failing read are settled here, when the reply is queued;
    // changing the fault later does not alter replies already waiting.
    QueuedBytes queued{board.noise + RazorodiUsbSim::FrameReply(reply, kind == FaultKind::BadChecksum),
                       Clock::now() + std::chrono::milliseconds(kind == FaultKind::Late ? fault->ms : 0),
                       kind == FaultKind::ReadFail};
    // In the order they become readable: a late reply lets later ones pass.
    const auto after = std::find_if(board.replies.begin(), board.replies.end(),
                                    [&](const QueuedBytes& waiting) { return waiting.due > queued.due; });
    // Goes before the first reply that is due strictly later, so replies due at the same moment
    // keep their order. One delayed by 300 ms is passed by one queued without delay 10 ms later.
    board.replies.insert(after, std::move(queued));
    // A waiting read may be asleep until its deadline or until a later reply's time, so it has to
    // look at the front again.
    state.changed.notify_all();
}

// The reply bytes due now, at most the capacity, the read chunk and 512.
int32_t Deliver(Simulation& state, Board& board, uint8_t* buffer, uint32_t capacity, uint32_t& received)
{
    // The caller has checked that the queue is not empty and its front is due, and has set
    // `received` to 0.
    const std::string call = "ReadRazorodiUSBPacket " + std::to_string(capacity) + " ";
    // The mark is cleared before failing, so just one read gives 1 with no bytes.
    if (board.replies.front().failFirstRead) {
        board.replies.front().failFirstRead = false;
        return Logged(state, call + "0", 1);
    }
    const uint32_t limit = std::min({capacity, board.readChunk, kLargestRead});
    const auto now = Clock::now();
    // One read may join several replies. It stops before one not yet due and before one marked to
    // fail, whose failure is left to the next read.
    while (received < limit && !board.replies.empty() && board.replies.front().due <= now &&
           !board.replies.front().failFirstRead) {
        std::string& bytes = board.replies.front().bytes;
        // A reply longer than the limit is handed out in parts: with a chunk of 4, 10 bytes come
        // as 4, 4 and 2.
        const std::size_t taken = std::min<std::size_t>(limit - received, bytes.size());
        std::memcpy(buffer + received, bytes.data(), taken);
        received += static_cast<uint32_t>(taken);
        bytes.erase(0, taken);
        if (bytes.empty()) {
            board.replies.pop_front();
        }
    }
    // For a read 0 is success and 1 failure, the reverse of the other device calls.
    return Logged(state, call + std::to_string(received), 0);
}

// The name "none" means no reply and gives NoReply; a null, empty or unknown name gives None. The
// caller has to tell clearing from a misspelt name itself.
FaultKind FaultKindNamed(const char* name)
{
    static const std::map<std::string, FaultKind> kinds = {
        {"reply", FaultKind::Reply},         {"bad-checksum", FaultKind::BadChecksum},
        {"late", FaultKind::Late},           {"none", FaultKind::NoReply},
        {"short-write", FaultKind::ShortWrite}, {"read-fail", FaultKind::ReadFail}};
    const auto found = kinds.find(name != nullptr ? name : "");
    return found != kinds.end() ? found->second : FaultKind::None;
}

}  // namespace

QX_EXPORT_C RAZORODI_HANDLE InitializeRazorodiDevice(uint16_t vendorId, uint16_t productId, const char* interfaceGuid,
                                                     uint32_t openMode, int32_t* opened)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    const std::string call =
        "InitializeRazorodiDevice" + Identity(vendorId, productId, interfaceGuid) + " " + std::to_string(openMode);
    // The same as opening by index at position 0, apart from the name in the log.
    return OpenLocked(state, call, vendorId, productId, interfaceGuid, 0, openMode, opened);
}

QX_EXPORT_C RAZORODI_HANDLE InitializeRazorodiDeviceByIndex(uint16_t vendorId, uint16_t productId,
                                                            const char* interfaceGuid, uint32_t position,
                                                            uint32_t openMode, int32_t* opened)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    const std::string call = "InitializeRazorodiDeviceByIndex" + Identity(vendorId, productId, interfaceGuid) + " " +
                             std::to_string(position) + " " + std::to_string(openMode);
    return OpenLocked(state, call, vendorId, productId, interfaceGuid, position, openMode, opened);
}

QX_EXPORT_C int32_t TerminateRazorodiDevice(RAZORODI_HANDLE device)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    // Told before the handle is erased, which does no harm: a waiting read cannot go on until the
    // lock is released, and then finds the handle gone.
    state.changed.notify_all();
    // A second close of the same handle erases nothing and gives 0.
    return Logged(state, "TerminateRazorodiDevice", state.open.erase(device) == 1 ? 1 : 0);
}

QX_EXPORT_C int32_t WriteRazorodiUSBPacket(RAZORODI_HANDLE device, const uint8_t* bytes, uint32_t length,
                                           uint32_t* written)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (written != nullptr) {
        *written = 0;
    }
    // Built from the full length, so the log shows what the caller sent even when a short write
    // takes less.
    const std::string call =
        "WriteRazorodiUSBPacket" + (bytes != nullptr ? StandInSupport::HexBytes(bytes, length) : " (null)");
    Board* board = BoardOf(state, device);
    // Refused before the fault is looked up, so such a write does not use up a `skip` or `count`.
    if (board == nullptr || (bytes == nullptr && length > 0) || written == nullptr) {
        return Logged(state, call, 0);
    }
    // Asked once a write, not once a frame. A frame spread over two writes gets the fault of the
    // write that completes it, and two frames in one write share theirs.
    const Fault* fault = board->FaultOfThisWrite();
    // The last byte is dropped but the call still succeeds, so the caller learns of it from
    // `written` alone: 14 bytes sent, 13 reported.
    const uint32_t taken = fault != nullptr && fault->kind == FaultKind::ShortWrite && length > 0 ? length - 1 : length;
    *written = taken;
    // Gives the frames this write completed, perhaps none; the rest waits in the assembler.
    for (const RazorodiUsbSim::ReceivedFrame& frame : board->frames.Take(bytes, taken)) {
        board->requests += RazorodiUsbSim::RequestLine(frame.raw) + "\n";
        if (frame.checksumGood) {
            QueueReply(state, *board, frame.payload, fault);
        }
    }
    return Logged(state, call, 1);
}

QX_EXPORT_C int32_t ReadRazorodiUSBPacket(RAZORODI_HANDLE device, uint8_t* buffer, uint32_t capacity,
                                          uint32_t* received, uint32_t timeoutMs, uint32_t)
{
    Simulation& state = State();
    // A unique_lock, since the wait below must release it for writes and closes to get in.
    std::unique_lock<std::mutex> hold(state.lock);
    if (received != nullptr) {
        *received = 0;
    }
    // Fixed once, so that being woken early does not lengthen the time-out.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Found again after every wait: the handle or its board may be gone.
        Board* board = BoardOf(state, device);
        if (board == nullptr || (buffer == nullptr && capacity > 0) || received == nullptr) {
            return Logged(state, "ReadRazorodiUSBPacket " + std::to_string(capacity) + " 0", 1);
        }
        const auto now = Clock::now();
        // Looked at before the deadline, so a time-out of 0 still fetches bytes that are due.
        if (!board->replies.empty() && board->replies.front().due <= now) {
            return Deliver(state, *board, buffer, capacity, *received);
        }
        // Nothing within the time-out: not logged, since a receive thread
        // reads all the while.
        if (now >= deadline) {
            return 0;
        }
        // Sleeps to whichever comes first, the deadline or the front reply's time. With a reply
        // due in 300 ms and a time-out of 100, the read ends empty after 100 and the reply stays
        // queued.
        state.changed.wait_until(hold, board->replies.empty() ? deadline
                                                              : std::min(deadline, board->replies.front().due));
    }
}

#ifndef RAZORODI_USB_WITHOUT_ENDPOINT0
QX_EXPORT_C int32_t RazorodiEndpoint0Transfer(RAZORODI_HANDLE device, uint8_t requestType, uint8_t request,
                                              uint16_t value, uint16_t index, uint16_t length, uint8_t* buffer,
                                              uint32_t* transferred)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (transferred != nullptr) {
        *transferred = 0;
    }
    char arguments[40];
    std::snprintf(arguments, sizeof arguments, " %02x %02x %04x %04x %u", requestType, request, value, index, length);
    const Board* board = BoardOf(state, device);
    // The standard request for a string descriptor: type 3 in the high byte of `value`, index 3 in
    // the low, and the language in `index`. Other control requests fail.
    const bool serialDescriptor = requestType == 0x80 && request == 6 && value == 0x0303 && index == 0x0409;
    if (board == nullptr || !serialDescriptor || (buffer == nullptr && length > 0) || transferred == nullptr) {
        return Logged(state, std::string("RazorodiEndpoint0Transfer") + arguments + " 0", 0);
    }
    const std::string& serial = board->serial;
    // The first byte is the descriptor's length, filled in once it is known; the second is its
    // type, string.
    std::vector<uint8_t> descriptor = {0, 3};
    // Two bytes a character, at most 126 of them, so the length never passes 254 and fits its one
    // byte. "RZ01" makes 2 + 8 = 10.
    for (std::size_t character = 0; character < serial.size() && descriptor.size() < 254; ++character) {
        descriptor.push_back(static_cast<uint8_t>(serial[character]));
        descriptor.push_back(0);
    }
    descriptor[0] = static_cast<uint8_t>(descriptor.size());
    // A host may ask for less than the whole. The first byte still tells the full length, so it
    // can ask again with room enough.
    const std::size_t moved = std::min<std::size_t>(length, descriptor.size());
    std::memcpy(buffer, descriptor.data(), moved);
    *transferred = static_cast<uint32_t>(moved);
    return Logged(state, std::string("RazorodiEndpoint0Transfer") + arguments + " " + std::to_string(moved), 1);
}
#endif

QX_EXPORT_C void RazorodiUsbSim_Reset()
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.boards.clear();
    // Handles go under the same lock as the boards. One left behind would lead to whichever board
    // is next added at its position.
    state.open.clear();
    state.log.clear();
    state.changed.notify_all();
}

// Unlike a reset, this keeps the call log, so a test can detach the boards and still check the
// calls made.
QX_EXPORT_C void RazorodiUsbSim_ClearBoards()
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.boards.clear();
    state.open.clear();
    state.changed.notify_all();
}

QX_EXPORT_C void RazorodiUsbSim_AddBoard(const char* serial, const char* targetName)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    // The new board's position is the number of boards there were before.
    state.boards.push_back(
        std::make_unique<Board>(serial != nullptr ? serial : "", targetName != nullptr ? targetName : ""));
}

QX_EXPORT_C uint32_t RazorodiUsbSim_CallLog(char* buffer, uint32_t capacity)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    return StandInSupport::CopyLog(state.log, buffer, capacity);
}

QX_EXPORT_C void RazorodiUsbSim_ClearCallLog()
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.log.clear();
}

QX_EXPORT_C uint32_t RazorodiUsbSim_Requests(uint32_t position, char* buffer, uint32_t capacity)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    const Board* board = BoardAt(state, position);
    // A position without a board reads as an empty list, not as an error.
    return StandInSupport::CopyLog(board != nullptr ? board->requests : std::string(), buffer, capacity);
}

QX_EXPORT_C void RazorodiUsbSim_ClearRequests(uint32_t position)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (Board* board = BoardAt(state, position)) {
        board->requests.clear();
    }
}

QX_EXPORT_C void RazorodiUsbSim_SetReadChunk(uint32_t position, uint32_t bytes)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (Board* board = BoardAt(state, position)) {
        // A value above 512 changes nothing, since a delivery also keeps to the largest read.
        board->readChunk = bytes == 0 ? kLargestRead : bytes;
    }
}

QX_EXPORT_C void RazorodiUsbSim_SetNoise(uint32_t position, const char* text)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (Board* board = BoardAt(state, position)) {
        // Takes effect with the next reply queued; those waiting keep the noise they were given.
        board->noise = text != nullptr ? text : "";
    }
}

QX_EXPORT_C void RazorodiUsbSim_SetReadLimit(uint32_t position, uint32_t bytes)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (Board* board = BoardAt(state, position)) {
        board->firmware.SetReadLimit(bytes);
    }
}

QX_EXPORT_C int32_t RazorodiUsbSim_Fault(uint32_t position, const char* kind, uint32_t skip, uint32_t count,
                                         const char* text, uint32_t ms)
{
    Simulation& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    Board* board = BoardAt(state, position);
    const FaultKind faultKind = FaultKindNamed(kind);
    const bool clearing = kind == nullptr || *kind == '\0';
    // An unknown name is refused before anything is changed, so the earlier fault and its count
    // stay in force.
    if (board == nullptr || (faultKind == FaultKind::None && !clearing)) {
        return -1;
    }
    board->fault = Fault{faultKind, skip, count, text != nullptr ? text : "", ms};
    // `skip` counts from this call: with skip 1, the first write after it passes and the second is
    // hit.
    board->writesSinceFault = 0;
    return 0;
}
