/*
 * Opens the probe on construction, checks its hardware, loads the tests from the input file and
 * runs them on the calling thread. Init must succeed before Run has anything to do. Run marks
 * itself busy in runIdle_, and both Stop and the destructor wait for that flag before they delete
 * the tests. Nothing interrupts a run: it ends when its tests do.
 */
#include "prodtest_usecase.h"

#include "console_output.h"
#include "last_error.h"
#include "pyll_access.h"
#include "uThread.h"

namespace Joulemark {

namespace {

// The probe hardware version that serves only the Fernhi device.
constexpr uint32_t kFernhiOnlyProbe = 40;
constexpr unsigned kPollMilliseconds = 100;

}  // namespace

ProdtestUsecase::ProdtestUsecase()
{
    if (const int32_t status = PYL_Open(&probeHandle_, 0, 0, 0)) {
        throw ProbeOpenFailure(CodeThen(status, ": Error occurred while opening debug probe port for communication\n"));
    }
    try {
        comm_ = std::make_unique<EmulatorComm_PYLL>(&probeHandle_);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the port has to
        // be closed here.
        PYL_Close(&probeHandle_);
        throw;
    }
}

ProdtestUsecase::~ProdtestUsecase()
{
    WaitUntilRunIdle();
    // The tests hold a plain pointer to the probe access, which was itself made from the port's
    // handle, hence this order.
    productTest_.reset();
    comm_.reset();
    if (const int32_t status = PYL_Close(&probeHandle_)) {
        PrintLine(CodeThen(status, ": Error occurred while closing debug probe port"));
    }
}

int32_t ProdtestUsecase::Init(const ProdtestConfig& config)
{
    uint32_t version = 0;
    if (const int32_t status = comm_->GetHardwareVersion(&version)) {
        PrintLine(CodeThen(status, ": Could not get hardware version"));
        // The probe's own status appears only in the printed line; the caller gets the general
        // code.
        return kBadParameter;
    }
    if (version == kFernhiOnlyProbe && config.device != "fernhi") {
        PrintLine("Device is not supported.");
        return -1;
    }
    if (config.inputFile.empty()) {
        PrintLine("Invalid output filename");
        return -1;
    }
    try {
        productTest_ = std::make_unique<ProductTestSuite>(config.inputFile, comm_.get());
    } catch (const std::exception& failure) {
        PrintLine(CodeThen(kSetupStepFailed, ": ") + failure.what());
        return kSetupStepFailed;
    } catch (...) {
        PrintLine(CodeThen(kSetupStepFailed, ": Failed to create product test handle"));
        return kSetupStepFailed;
    }
    return 0;
}

int32_t ProdtestUsecase::Run()
{
    // Busy before the product test is looked at, so that a stop meanwhile
    // waits instead of deleting it under the run.
    runIdle_ = 0;
    if (!productTest_) {
        runIdle_ = 1;
        return -1;
    }
    const int32_t result = productTest_->RunTests();
    // 0 means that each test could be measured, so this branch is also taken after FAILED
    // verdicts.
    if (result == 0) {
        PrintLine("Product test stopped");
    } else {
        PrintLine(CodeThen(result, ": Failed to run usecase"));
    }
    runIdle_ = 1;
    return result;
}

int32_t ProdtestUsecase::Stop()
{
    WaitUntilRunIdle();
    productTest_.reset();
    return 0;
}

void ProdtestUsecase::WaitUntilRunIdle() const
{
    while (runIdle_ == 0) {
        QX_KEL::uThread::Sleep(kPollMilliseconds);
    }
}

}  // namespace Joulemark
