/*
 * Swaps the maker behind CreateJoulemarkManager for one bound to the factory object and puts the
 * former one back at the end. A ManagerDouble keeps a reference to its factory and reports its
 * calls and its own deletion there, so the factory has to outlive its doubles. One mutex guards
 * the calls, the last parameters and the live count.
 */
#include "joulemark_testing/scoped_manager_factory.h"

#include "last_error.h"

namespace JoulemarkTesting {

namespace {

// Answers the script's codes; a failing operation sets the last error with
// the message and place a manager gives it.
class ManagerDouble final : public Joulemark::IJoulemarkManager {
public:
    explicit ManagerDouble(ScopedManagerFactory& factory) : factory_(factory) {}
    ~ManagerDouble() override { factory_.Record("deleted"); }

    int32_t Calibrate() override
    {
        return Answer("Calibrate", factory_.Script().calibrate, "Failed to perform calibration.", 8);
    }
    int32_t Start() override
    {
        return Answer("Start", factory_.Script().start, "Failed to start JM trace collection", 14);
    }
    int32_t Stop() override
    {
        return Answer("Stop", factory_.Script().stop, "Failed to stop JM trace collection", 15);
    }
    int32_t GetFirmwareVersions(std::map<std::string, uint32_t>&) override
    {
        // The script has no code for this call: it is recorded, answers 0 and leaves the map as it
        // was.
        return Answer("GetFirmwareVersions", 0, "", 16);
    }
    int32_t Cleanup() override { return Answer("Cleanup", factory_.Script().cleanup, "Failed to cleanup JM state", 17); }

private:
    int32_t Answer(const char* call, int32_t code, const char* message, int32_t place)
    {
        factory_.Record(call);
        // A success leaves an earlier last error in place.
        if (code != 0) {
            Joulemark::SetLastError(code, message, place);
        }
        return code;
    }

    ScopedManagerFactory& factory_;
};

}  // namespace

// replaced_ is the last member, so the lock, the list and the count exist before the maker that
// uses them is installed.
ScopedManagerFactory::ScopedManagerFactory(ManagerScript script)
    : script_(script),
      replaced_(Joulemark::ReplaceManagerMaker(
          [this](const Joulemark::JoulemarkManagerParams& params, Joulemark::IEmulatorComm&) { return Make(params); }))
{
}

ScopedManagerFactory::~ScopedManagerFactory()
{
    // Nested factories must end innermost first, or an inner one would put back the maker of an
    // outer one already destroyed.
    Joulemark::ReplaceManagerMaker(std::move(replaced_));
}

Joulemark::IJoulemarkManager* ScopedManagerFactory::Make(const Joulemark::JoulemarkManagerParams& params)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Kept before the refusal, so a refused request shows in LastParams while Live stays as it
        // was.
        lastParams_ = params;
        if (script_.refuse) {
            return nullptr;
        }
        ++live_;
    }
    return new ManagerDouble(*this);
}

void ScopedManagerFactory::Record(const std::string& call)
{
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(call);
    // The text has to match the one the double's destructor records, or Live never falls.
    if (call == "deleted") {
        --live_;
    }
}

std::vector<std::string> ScopedManagerFactory::Calls() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
}

std::optional<Joulemark::JoulemarkManagerParams> ScopedManagerFactory::LastParams() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return lastParams_;
}

int ScopedManagerFactory::Live() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return live_;
}

}  // namespace JoulemarkTesting
