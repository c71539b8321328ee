// The fixture of the tests of a build's exported functions: the unit and the
// handles a test opened on it, closed after the test. Api is the API's
// traits type, which gives at least
//     using unit = <the build's unit traits>;  // unit_fixture.h
//     using open_record;  // what open takes
//     static open_record record(simulated_core& core);  // over the core
//     static constexpr auto open = Q5_EVX_open, close = Q5_EVX_close;
// (q5_evx/tests/q5_api.h, q9_evx/tests/q9_api.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "evx_testing/unit_fixture.h"

namespace evx_testing {

template <class Api>
class api_fixture : public unit_fixture<typename Api::unit> {
protected:
    void TearDown() override
    {
        for (std::uint32_t each : opened) {
            Api::close(each);
        }
    }

    std::uint32_t Open()
    {
        std::uint32_t handle = 0xFFFF;
        EXPECT_EQ(Api::open(&handle, &record), 0);
        opened.push_back(handle);
        return handle;
    }

    typename Api::open_record record = Api::record(this->core);
    std::vector<std::uint32_t> opened;
};

}  // namespace evx_testing
