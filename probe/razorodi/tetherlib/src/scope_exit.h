// Runs a clean-up when the scope ends, on every path out of it, unless it
// was dismissed.
#pragma once

#include <utility>

namespace TetherLib {

template <typename CleanUp>
class ScopeExit {
public:
    explicit ScopeExit(CleanUp cleanUp) : cleanUp_(std::move(cleanUp)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit()
    {
        if (armed_) {
            cleanUp_();
        }
    }

    void Dismiss() { armed_ = false; }

private:
    CleanUp cleanUp_;
    bool armed_ = true;
};

}  // namespace TetherLib
