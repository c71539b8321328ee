/*
 * Runs one measurement from probe set-up to release, with state_ deciding what each call may do.
 * Open reads the power settings, opens the port, makes the manager and calibrates it; ReleaseProbe
 * takes the manager, the probe access, the port and the board data down in that order. Start and
 * Stop drive the manager and report its failures through the callback. A stream in kIncomplete has
 * no manager, so they repeat the last error text there and leave manager_ alone.
 */
#include "jm_stream.h"

#include "export_guard.h"
#include "jm_exception.h"
#include "last_error.h"
#include "probe_checks.h"
#include "pyl_scanfast.h"

namespace Joulemark {

namespace {

constexpr uint32_t kEnergyOnly = 0;

constexpr char kTwoPinCJtag[] =
    "JM++ (digital state scanning) is NOT supported with 2-pin cJTAG protocol. Please change target configuration "
    "to 4-pin cJTAG protocol.";

}  // namespace

JMStream::JMStream(const std::string& boardConfigPath, uint8_t* alive, const JoulemarkManagerParams& params,
                   KTFCallbacks::IMessageCallback* callback)
    : params_(params), callback_(callback), alive_(alive), boardConfigPath_(boardConfigPath)
{
    // Every stream starts from a clean record, so that a report of its state
    // never shows an earlier stream's failure.
    ClearLastError();
    // A throwing constructor never runs the destructor, so what Open made so far is released here.
    try {
        Open();
    } catch (...) {
        ReleaseProbe();
        throw;
    }
}

JMStream::~JMStream()
{
    ReleaseProbe();
}

void JMStream::Open()
{
    // Writes into the stream's own copy of the parameters, which the manager is created from
    // below.
    if (ReadProbePowerSettings(boardConfigPath_, &params_.probeSuppliesPower, &params_.supplyVoltage) != 0) {
        throw JMException("Failed to get Debug probe properties.");
    }
    OpenProbe(boardConfigPath_, params_.mode, &portHandle_, &probeHandle_, probeAccess_, &boardData_, &boardIndex_);
    if (!probeAccess_) {
        throw JMException("Failed to create Debug probe handle.");
    }
    manager_.reset(CreateJoulemarkManager(&params_, probeAccess_.get()));
    if (!manager_) {
        if (!ReportedTwoPinCJtag()) {
            throw JMException("Failed to create Joulemark manager.");
        }
        *alive_ = 1;
        return;
    }
    if (manager_->Calibrate() != 0) {
        throw JMException("Failed to initialize JMStream.");
    }
    state_ = StreamState::kReady;
    *alive_ = 1;
}

// The manager goes first: its destruction stops the pipeline over the probe
// access, which reads the probe handle of the port.
void JMStream::ReleaseProbe()
{
    manager_.reset();
    probeAccess_.reset();
    // Cleanup and the destructor may both come here, so a closed port must be skipped the second
    // time.
    if (portHandle_ != nullptr) {
        SMG_close(&portHandle_);
    }
    portHandle_ = nullptr;
    probeHandle_ = nullptr;
    if (boardData_ != nullptr) {
        SMG_UnloadBoardData(&boardData_);
    }
}

bool JMStream::ReportedTwoPinCJtag()
{
    if (params_.mode == kEnergyOnly || params_.digitalCapable != 1) {
        return false;
    }
    uint8_t twoPin = 0;
    // A failed lookup is taken as not two-pin, so Open throws its general text.
    if (IsTwoPinCJtag(boardConfigPath_, &twoPin) != 0 || twoPin == 0) {
        return false;
    }
    // Stored as the last error so that Start and Stop can repeat it through ReportLastError.
    SetLastErrorKeepingPlace(LastErrorRecord().code, kTwoPinCJtag);
    Report(kTwoPinCJtag);
    return true;
}

void JMStream::Start()
{
    switch (state_) {
    case StreamState::kIncomplete:
        ReportLastError();
        return;
    // The manager cannot start twice without a stop between.
    case StreamState::kStarted:
    case StreamState::kCleanedUp:
        return;
    default:
        break;
    }
    if (manager_->Start() != 0) {
        Report("Failed to start JMStream.");
    }
    // Set after a failed start too, so the next Stop still calls the manager.
    state_ = StreamState::kStarted;
}

void JMStream::Stop()
{
    if (state_ == StreamState::kIncomplete) {
        ReportLastError();
        return;
    }
    if (state_ == StreamState::kCleanedUp) {
        return;
    }
    // From kReady or kStopped the manager is left alone and only the state changes.
    if (state_ == StreamState::kStarted && manager_->Stop() != 0) {
        Report("Failed to stop JMStream");
    }
    state_ = StreamState::kStopped;
}

void JMStream::Cleanup()
{
    if (state_ != StreamState::kCleanedUp && state_ != StreamState::kIncomplete) {
        Stop();
        if (manager_->Cleanup() != 0) {
            Report("Failed to cleanup joulemark.");
        }
    }
    // An incomplete stream comes straight here, since it still holds its port.
    ReleaseProbe();
    state_ = StreamState::kCleanedUp;
}

void JMStream::Release()
{
    // Whatever the host's callback throws stays here: the stream goes.
    QX_KEL::GuardedExport("IDataStream::Release", [this] { Cleanup(); });
    *alive_ = 0;
    // If a callback threw and cut Cleanup short, the destructor still releases the rest.
    delete this;
}

void JMStream::Report(const char* text) const
{
    if (callback_ != nullptr) {
        callback_->Report(text);
    }
}

void JMStream::ReportLastError() const
{
    std::string message;
    GetLastErrorMessage(message);
    Report(message.c_str());
}

}  // namespace Joulemark
