// The steps a route's connection has taken so far, each with what undoes it.
// A connection that fails part way undoes every step that succeeded, in
// reverse order, so that it keeps no ATB id, no counted cell connection and
// no cross trigger; one that succeeds keeps them all (Keep).
//
//     RouteUndoList_t undo;
//     if (!tbr->AllocateAtid(&atid, error)) return false;
//     undo.Add([&] { tbr->ReleaseAtid(atid); });
//     ...
//     undo.Keep();
//     return true;
//
// A list destroyed without Keep undoes its steps, also when a step throws.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "target_base.h"

namespace EvxTrace {
namespace SocCommon {

class RouteUndoList_t {
public:
    RouteUndoList_t() = default;
    RouteUndoList_t(const RouteUndoList_t&) = delete;
    RouteUndoList_t& operator=(const RouteUndoList_t&) = delete;
    ~RouteUndoList_t() { Undo(); }

    void Add(std::function<void()> undoStep) { steps_.push_back(std::move(undoStep)); }

    // Connects the cell's trace; once connected, its disconnection is the
    // next undo step. False with the cell's text.
    bool Connect(TargetBase_t& cell, std::string& error)
    {
        if (!cell.ConnectTrace(error)) {
            return false;
        }
        Add([&cell] { cell.DisconnectTrace(); });
        return true;
    }

    // The connection succeeded: nothing is undone.
    void Keep() { steps_.clear(); }

    // Runs the undo steps, the last added first, and forgets them. An undo
    // step that throws does not keep the earlier ones from running.
    void Undo() noexcept
    {
        while (!steps_.empty()) {
            std::function<void()> step = std::move(steps_.back());
            steps_.pop_back();
            try {
                step();
            } catch (...) {
            }
        }
    }

private:
    std::vector<std::function<void()>> steps_;
};

}  // namespace SocCommon
}  // namespace EvxTrace
