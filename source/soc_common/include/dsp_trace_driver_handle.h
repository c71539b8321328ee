// One handle of a DSP core's trace transmitter driver (Q5_TRC_*, Q9_TRC_*)
// that a core target opens on demand and shares among its users, with the
// access bundles and records the driver borrows while the handle is open.
//
// The handle counts its users: only a connect that finds it open, or opens
// it, counts one, and only its own disconnects take one away; the last one
// closes the driver and frees the bundles. A connect whose open fails
// counts nothing, so a later good one is closed again by one disconnect.
// Destruction closes an open driver (its result ignored) before the bundles
// it points to go.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "q5_trc.h"
#include "target_access.h"

namespace EvxTrace {
namespace SocCommon {

// An access bundle and the record {bundle, base} that the driver is handed.
struct TraceBlock_t {
    std::unique_ptr<TargetAccess_t> bundle;
    IpTargetAccess_t record{};
};

template <typename State, int (*CloseDriver)(State*)>
class TraceDriverHandle_t {
public:
    TraceDriverHandle_t() = default;
    ~TraceDriverHandle_t() { Close(); }
    TraceDriverHandle_t(const TraceDriverHandle_t&) = delete;
    TraceDriverHandle_t& operator=(const TraceDriverHandle_t&) = delete;

    // Null while closed.
    State* Get() const { return state_; }
    std::int32_t Users() const { return users_; }
    TraceBlock_t& Block(std::size_t index) { return blocks_.at(index); }

    // Counts one more user. A closed handle is opened first by
    // open(State*& state, std::string& error) -> bool, which builds the
    // blocks it needs and calls the driver's open; when that fails the
    // blocks are freed, nothing is counted and the answer is false with
    // open's reason in error.
    template <typename Open>
    bool Connect(Open&& open, std::string& error)
    {
        if (state_ == nullptr && !open(state_, error)) {
            state_ = nullptr;
            FreeBlocks();
            return false;
        }
        ++users_;
        return true;
    }

    // One user fewer; nothing while closed.
    void Disconnect()
    {
        if (state_ != nullptr && --users_ <= 0) {
            Close();
        }
    }

private:
    void Close()
    {
        if (state_ != nullptr) {
            CloseDriver(state_);
            state_ = nullptr;
        }
        users_ = 0;
        FreeBlocks();
    }

    void FreeBlocks()
    {
        for (TraceBlock_t& block : blocks_) {
            block.record = {};
            block.bundle.reset();
        }
    }

    State* state_ = nullptr;
    std::int32_t users_ = 0;
    std::array<TraceBlock_t, 2> blocks_;
};

using Q5TraceHandle_t = TraceDriverHandle_t<Q5TrcState, Q5_TRC_close>;

}  // namespace SocCommon

// The third-generation platform's code names them as before.
namespace Corvane3 {
using SocCommon::Q5TraceHandle_t;
using SocCommon::TraceBlock_t;
using SocCommon::TraceDriverHandle_t;
}  // namespace Corvane3

}  // namespace EvxTrace
