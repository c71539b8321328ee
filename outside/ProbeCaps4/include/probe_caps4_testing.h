// The test controls of the ProbeCaps4 stand-in, exported with C linkage
// beside its two exports:
//
//   void ProbeCaps4Test_SetFault(int fault)   the fault of the calls from now on
//   int ProbeCaps4Test_Made()                 adapters made so far
//   int ProbeCaps4Test_Destroyed()            adapters destroyed so far
//
// The board file that every adapter names, for every CPU, is the path in
// PROBECAPS4_BOARD_FILE, and the board name PROBECAPS4_BOARD_NAME; both are
// read at each call, and an unset one answers the empty text.
#pragma once

#include "platform/held_library.h"
#include "probe_caps4.h"

namespace ProbeCaps4Testing {

enum Fault : int {
    kNoFault = 0,
    kCreateAnswersNull = 1,
    kInitializeFails = 2,      // false, "probe not initialised"
    kBoardFileThrows = 3,      // std::runtime_error from GetBoardFile
    kBoardNameThrows = 4,      // std::runtime_error from GetBoardName
};

constexpr const char kInitializeFailure[] = "probe not initialised";

// The stand-in held open by name while the object lives, so that the counts
// survive the loads and unloads of the code under test; the fault is cleared
// when it is made and when it goes.
class Controls {
public:
    Controls()
        : library_(kProbeCaps4Library, kProbeCaps4Library),
          setFault_(library_.Bind<void (*)(int)>("ProbeCaps4Test_SetFault")),
          made_(library_.Bind<int (*)()>("ProbeCaps4Test_Made")),
          destroyed_(library_.Bind<int (*)()>("ProbeCaps4Test_Destroyed")),
          create_(library_.Bind<CreateSetupAdapterFunction>(kCreateSetupAdapter)),
          destroy_(library_.Bind<DestroySetupAdapterFunction>(kDestroySetupAdapter))
    {
        setFault_(kNoFault);
    }
    ~Controls() { setFault_(kNoFault); }
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void SetFault(Fault fault) const { setFault_(fault); }
    int Made() const { return made_(); }
    int Destroyed() const { return destroyed_(); }
    SetupAdapter* Create() const { return create_(); }
    void Destroy(SetupAdapter* adapter) const { destroy_(adapter); }

private:
    Platform::HeldLibrary library_;
    void (*const setFault_)(int);
    int (*const made_)();
    int (*const destroyed_)();
    const CreateSetupAdapterFunction create_;
    const DestroySetupAdapterFunction destroy_;
};

}  // namespace ProbeCaps4Testing
