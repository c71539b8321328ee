// The production-test context behind a prodtest handle: the probe opened
// directly, its hardware checked, the product test read from the input file
// and run on the caller's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "emulator_comm.h"
#include "joulemarkstandalone.h"
#include "product_test_suite.h"

namespace Joulemark {

// The probe could not be opened; the text is the whole report, line end
// included.
class ProbeOpenFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ProdtestUsecase {
public:
    // Opens the probe and makes its probe access; throws ProbeOpenFailure, or
    // std::bad_alloc with the probe closed again.
    ProdtestUsecase();
    // Deletes the product test and the probe access and closes the probe; a
    // run still in progress ends first.
    ~ProdtestUsecase();
    ProdtestUsecase(const ProdtestUsecase&) = delete;
    ProdtestUsecase& operator=(const ProdtestUsecase&) = delete;

    // Checks the probe's hardware and reads the input file; the failing step
    // tells itself on standard output and gives its code.
    int32_t Init(const ProdtestConfig& config);
    // 0 when the tests ran, else the product test's code; -1 once stopped.
    int32_t Run();
    // Waits for a run in progress to end, then deletes the product test: 0.
    int32_t Stop();

private:
    void WaitUntilRunIdle() const;

    std::atomic<uint8_t> runIdle_{1};
    void* probeHandle_ = nullptr;
    std::unique_ptr<IEmulatorComm> comm_;
    std::unique_ptr<ProductTestSuite> productTest_;
};

}  // namespace Joulemark
