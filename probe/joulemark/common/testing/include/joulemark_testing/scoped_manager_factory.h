// A manager double for the scope: while the object lives,
// CreateJoulemarkManager of the module that links this makes ManagerDouble
// objects that answer the script's codes, record their calls and the
// parameters they were made with, and set the last error as a manager would
// when an operation fails.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "joulemark_manager.h"

namespace JoulemarkTesting {

struct ManagerScript {
    bool refuse = false;  // CreateJoulemarkManager answers null
    int32_t calibrate = 0;
    int32_t start = 0;
    int32_t stop = 0;
    int32_t cleanup = 0;
};

class ScopedManagerFactory {
public:
    explicit ScopedManagerFactory(ManagerScript script = ManagerScript());
    ~ScopedManagerFactory();
    ScopedManagerFactory(const ScopedManagerFactory&) = delete;
    ScopedManagerFactory& operator=(const ScopedManagerFactory&) = delete;

    // "Calibrate", "Start", "Stop", "Cleanup", "deleted", in order, of every
    // double made in the scope.
    std::vector<std::string> Calls() const;
    // The parameters of the last double made, nothing before the first.
    std::optional<Joulemark::JoulemarkManagerParams> LastParams() const;
    // Doubles made and not yet deleted.
    int Live() const;

    // For the doubles.
    void Record(const std::string& call);
    const ManagerScript& Script() const { return script_; }

private:
    Joulemark::IJoulemarkManager* Make(const Joulemark::JoulemarkManagerParams& params);

    const ManagerScript script_;
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
    std::optional<Joulemark::JoulemarkManagerParams> lastParams_;
    int live_ = 0;
    Joulemark::ManagerMaker replaced_;
};

}  // namespace JoulemarkTesting
