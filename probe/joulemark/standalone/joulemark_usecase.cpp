/*
 * Checks a measurement's options and its target, opens the probe, builds the CSV writer and the
 * manager, then measures until told to stop. Init fills params_ as it goes, so its steps depend on
 * their order: the target check may change the mode, and the probe must be open before the target
 * is connected. Run and Stop meet on different threads through two flags: Stop raises
 * stopRequested_ and waits for runIdle_ before it deletes the manager. A failed step leaves what
 * was built to the destructor.
 */
#include "joulemark_usecase.h"

#include "console_output.h"
#include "jm_exception.h"
#include "last_error.h"
#include "probe_checks.h"
#include "pyl_scanfast.h"
#include "pyll_access.h"
#include "uThread.h"

namespace Joulemark {

namespace {

constexpr uint32_t kEnergyOnly = 0;
constexpr uint32_t kStateOnly = 1;
constexpr uint32_t kEnergyAndState = 2;
// The manager's trigger setting when the probe's trigger input is used.
constexpr uint32_t kHardwareTrigger = 3;
constexpr unsigned kPollMilliseconds = 100;

void PrintCodeThen(int32_t code, const char* text)
{
    PrintLine(CodeThen(code, text));
}

// A failed step: the last error when one was set, else the code and text.
void PrintLastErrorOr(const char* text)
{
    // Steps that recorded no error of their own still get a line, with the general set-up code and
    // the caller's text.
    if (LastErrorRecord().code != 0) {
        PrintLastErrorAs(" :");
    } else {
        PrintCodeThen(kSetupStepFailed, text);
    }
}

}  // namespace

// The manager was given plain pointers to the probe access and the writer, so it goes before both.
// The port is closed only after them.
JoulemarkUsecase::~JoulemarkUsecase()
{
    if (runIdle_ == 0) {
        stopRequested_ = 1;
        WaitUntilRunIdle();
    }
    manager_.reset();
    comm_.reset();
    notifier_.reset();
    if (scanHandle_ != nullptr) {
        if (const int32_t status = SMG_close(&scanHandle_)) {
            PrintCodeThen(status, ": Error occurred while closing debug probe port");
        }
    }
    if (boardData_ != nullptr) {
        SMG_UnloadBoardData(&boardData_);
    }
}

int32_t JoulemarkUsecase::Init(const JoulemarkConfig& config)
{
    config_ = config;
    params_ = JoulemarkManagerParams{};
    // The match is exact: "jm+" gives 2, while "JM+" or an empty text gives 0.
    mode_ = config_.traceMode == "jm+" ? kEnergyAndState : kEnergyOnly;
    params_.mode = mode_;

    if (config_.samplingFrequency == 0) {
        PrintCodeThen(kBadParameter, " : Invalid sampling frequency");
        return kBadParameter;
    }
    params_.samplingFrequency = config_.samplingFrequency;
    if (config_.outputFile.empty()) {
        PrintCodeThen(kBadParameter, " : Invalid output filename");
        return kBadParameter;
    }
    params_.range = config_.range == "hi" ? 1 : 0;
    params_.trigger = config_.trigger != 0 ? kHardwareTrigger : 0;

    try {
        CheckProbeSupportsJoulemark(config_.configFile);
    } catch (const JMException&) {
        PrintLastErrorOr(" : Debug probe does not support Joulemark");
        return kSetupStepFailed;
    }
    if (CheckTargetSupport() != 0) {
        PrintLastErrorOr(" : Failed to get debug probe JM support details.");
        return kSetupStepFailed;
    }
    // Taken again because the target check may have turned energy with state (2) into state only
    // (1).
    params_.mode = mode_;

    if (ReadProbePowerSettings(config_.configFile, &params_.probeSuppliesPower, &params_.supplyVoltage) != 0) {
        PrintCodeThen(kSetupStepFailed, " : Failed to get debug probe properties");
        return kSetupStepFailed;
    }
    try {
        OpenProbe(config_.configFile, mode_, &scanHandle_, &probeHandle_, comm_, &boardData_, &boardIndex_);
    } catch (const JMException&) {
        PrintCodeThen(kSetupStepFailed, " : Failed to get debug probe handle");
        return kSetupStepFailed;
    }
    // Energy alone needs no connection to the target. The other modes connect through the handles
    // OpenProbe has just filled, so this cannot come earlier.
    if (mode_ != kEnergyOnly && ConnectToTarget() != 0) {
        PrintCodeThen(kSetupStepFailed, " : Failed to connect to target");
        return kSetupStepFailed;
    }

    try {
        notifier_ = std::make_unique<DataStreamCSV>(config_.outputFile, mode_, config_.duration, config_.saveAll);
    } catch (...) {
        PrintCodeThen(kSetupStepFailed, " : Failed to create output file handler");
        return kSetupStepFailed;
    }
    // notifier_ keeps the ownership; the manager gets a plain pointer, which must stay valid for
    // as long as the manager lives.
    params_.notifier = notifier_.get();

    manager_.reset(CreateJoulemarkManager(&params_, comm_.get()));
    if (!manager_) {
        // Only adds a hint about the likely cause when the bypass connection was made and the
        // board file names a two-pin protocol. The set-up fails with the same code either way.
        uint8_t twoPin = 0;
        if (mode_ != kEnergyOnly && params_.digitalCapable == 1 && IsTwoPinCJtag(config_.configFile, &twoPin) == 0 &&
            twoPin != 0) {
            PrintLine("JM++ (digital state scanning) is NOT supported with 2-pin cJTAG protocol. Please change target "
                      "configuration to 4-pin cJTAG protocol.");
        }
        PrintCodeThen(kSetupStepFailed, ": Failed to create Joulemark manager");
        return kSetupStepFailed;
    }
    if (const int32_t calibrated = manager_->Calibrate()) {
        PrintLastErrorAs(": ");
        return calibrated;
    }
    return 0;
}

// Level 1 (digital state only) refuses energy alone and turns energy with
// state into state alone; level 0 (energy only) refuses state.
int32_t JoulemarkUsecase::CheckTargetSupport()
{
    switch (GetTargetJoulemarkSupport(config_.configFile)) {
    case kAnalogOnly:
        // Init can only ask for 0 or 2 here; 1 arises further down, from a digital-only target.
        if (mode_ == kEnergyAndState) {
            return SetLastError(kBadParameter, "jm+ Mode is not supported by this target", 0);
        }
        return 0;
    case kDigitalOnly:
        if (mode_ == kEnergyOnly) {
            return SetLastError(kBadParameter,
                                "jm Mode (analog energy measurements) is not supported by this target", 0);
        }
        PrintLine("Analog energy measurements is not supported by this target. Only digital state sampling is "
                  "supported by this target.");
        mode_ = kStateOnly;
        return 0;
    default:
        return 0;
    }
}

// Through the bypass family when the board has one, which makes the target
// fit for digital state scanning; else through the debug-access port.
int32_t JoulemarkUsecase::ConnectToTarget()
{
    uint8_t found = 0;
    // A lookup that fails counts like a board without the family: both go on to the debug-access
    // port. A family that is found but cannot be connected ends the attempt instead.
    if (FindBypassFamily(config_.configFile, &found, &bypassFamily_) == 0 && found != 0) {
        if (const int32_t status = ConnectThroughBypass(scanHandle_, probeHandle_, bypassFamily_)) {
            return status;
        }
        params_.digitalCapable = 1;
        return 0;
    }
    found = 0;
    if (const int32_t status = FindDapFamily(config_.configFile, &found, &dapFamily_)) {
        return status;
    }
    // A board with neither family is no failure: the answer is 0 and digitalCapable stays 0.
    return found != 0 ? ConnectThroughDap(scanHandle_, dapFamily_) : 0;
}

int32_t JoulemarkUsecase::Run()
{
    stopRequested_ = 0;
    // Busy from before the start, so that a stop meanwhile waits for the run
    // instead of deleting the manager under it.
    runIdle_ = 0;
    if (!manager_) {
        runIdle_ = 1;
        return -1;
    }
    if (const int32_t started = manager_->Start()) {
        PrintLastErrorAs(": ");
        // Each way out sets the flag back, or Stop and the destructor would wait for ever.
        runIdle_ = 1;
        return started;
    }
    // The configured duration is not looked at here; only the flag ends the loop, within about one
    // poll of 100 ms.
    while (stopRequested_ == 0) {
        QX_KEL::uThread::Sleep(kPollMilliseconds);
    }
    runIdle_ = 1;
    return 0;
}

int32_t JoulemarkUsecase::Stop()
{
    stopRequested_ = 1;
    WaitUntilRunIdle();
    if (!manager_) {
        return -1;
    }
    // A failing stop is only printed, so that the clean-up still runs. The clean-up's code alone
    // is returned: a failed stop followed by a good clean-up gives 0.
    if (manager_->Stop() != 0) {
        PrintLastErrorAs(": ");
    }
    const int32_t cleanedUp = manager_->Cleanup();
    if (cleanedUp != 0) {
        PrintLastErrorAs(": ");
    }
    // From here on Run and Stop answer -1, and a new measurement needs a new context.
    manager_.reset();
    if (mode_ == kEnergyAndState && scanHandle_ != nullptr) {
        CMAPI_Release(scanHandle_);
        SMG_release(scanHandle_);
    }
    return cleanedUp;
}

// Returns at once when nothing was ever run, since the flag starts as 1.
void JoulemarkUsecase::WaitUntilRunIdle() const
{
    while (runIdle_ == 0) {
        QX_KEL::uThread::Sleep(kPollMilliseconds);
    }
}

}  // namespace Joulemark
