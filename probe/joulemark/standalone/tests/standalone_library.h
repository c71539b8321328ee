// What the tests of joulemarkstandalone.so bound by name share: the eight
// functions, bound as a host binds them, and a check of calls in order.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "joulemarkstandalone.h"
#include "platform/held_library.h"

namespace JoulemarkLibraryTesting {

class StandaloneLibrary {
public:
    StandaloneLibrary()
        : library_("joulemarkstandalone", "joulemarkstandalone"),
          joulemarkCreate(library_.Bind<JoulemarkCreateFunction>("joulemark_create")),
          joulemarkDestroy(library_.Bind<HandleFunction>("joulemark_destroy")),
          joulemarkRun(library_.Bind<HandleFunction>("joulemark_run")),
          joulemarkStop(library_.Bind<HandleFunction>("joulemark_stop")),
          prodtestCreate(library_.Bind<ProdtestCreateFunction>("prodtest_create")),
          prodtestDestroy(library_.Bind<HandleFunction>("prodtest_destroy")),
          prodtestRun(library_.Bind<HandleFunction>("prodtest_run")),
          prodtestStop(library_.Bind<HandleFunction>("prodtest_stop"))
    {
    }

private:
    Platform::HeldLibrary library_;

public:
    const JoulemarkCreateFunction joulemarkCreate;
    const HandleFunction joulemarkDestroy;
    const HandleFunction joulemarkRun;
    const HandleFunction joulemarkStop;
    const ProdtestCreateFunction prodtestCreate;
    const HandleFunction prodtestDestroy;
    const HandleFunction prodtestRun;
    const HandleFunction prodtestStop;
};

// Whether the calls hold the expected ones in their order.
inline bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected)
{
    auto call = calls.begin();
    for (const std::string& wanted : expected) {
        call = std::find(call, calls.end(), wanted);
        if (call == calls.end()) {
            return false;
        }
        ++call;
    }
    return true;
}

}  // namespace JoulemarkLibraryTesting
