// Stand-in for the outside ProbeCaps4 library: setup adapters that name the
// board data file and the board that the environment gives, with faults and
// counts that tests drive (include/probe_caps4_testing.h). Built once more
// without CreateSetupAdapter, for the callers that must cope with its lack.
#include <atomic>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/environment.h"
#include "platform/export.h"
#include "probe_caps4.h"
#include "probe_caps4_testing.h"

namespace {

using ProbeCaps4Testing::Fault;

constexpr const char kBoardFileVariable[] = "PROBECAPS4_BOARD_FILE";
constexpr const char kBoardNameVariable[] = "PROBECAPS4_BOARD_NAME";

struct LibraryState {
    std::atomic<int> fault{ProbeCaps4Testing::kNoFault};
    std::atomic<int> made{0};
    std::atomic<int> destroyed{0};
};

LibraryState& State()
{
    static LibraryState& state = *new LibraryState;
    return state;
}

bool Faulty(Fault fault)
{
    return State().fault == fault;
}

std::string VariableText(const char* name)
{
    return Platform::GetEnvironmentVariable(name).value_or(std::string());
}

class EnvironmentSetupAdapter final : public SetupAdapter {
public:
    EnvironmentSetupAdapter() { ++State().made; }
    ~EnvironmentSetupAdapter() override { ++State().destroyed; }

    bool Initialize(std::string& error) override
    {
        if (Faulty(ProbeCaps4Testing::kInitializeFails)) {
            error = ProbeCaps4Testing::kInitializeFailure;
            return false;
        }
        return true;
    }

    std::string GetBoardName() override
    {
        if (Faulty(ProbeCaps4Testing::kBoardNameThrows)) {
            throw std::runtime_error("the probe's board name cannot be told");
        }
        return VariableText(kBoardNameVariable);
    }

    void GetBoardFile(std::string /*cpuName*/, std::string& path) override
    {
        if (Faulty(ProbeCaps4Testing::kBoardFileThrows)) {
            throw std::runtime_error("the probe's board file cannot be told");
        }
        path = VariableText(kBoardFileVariable);
    }
};

}  // namespace

#ifndef PROBECAPS4_WITHOUT_FACTORY
QX_EXPORT_C SetupAdapter* CreateSetupAdapter()
{
    if (Faulty(ProbeCaps4Testing::kCreateAnswersNull)) {
        return nullptr;
    }
    return new (std::nothrow) EnvironmentSetupAdapter();
}
#endif

QX_EXPORT_C void DestroySetupAdapter(SetupAdapter* adapter)
{
    delete static_cast<EnvironmentSetupAdapter*>(adapter);
}

QX_EXPORT_C void ProbeCaps4Test_SetFault(int fault)
{
    State().fault = fault;
}

QX_EXPORT_C int ProbeCaps4Test_Made()
{
    return State().made;
}

QX_EXPORT_C int ProbeCaps4Test_Destroyed()
{
    return State().destroyed;
}
