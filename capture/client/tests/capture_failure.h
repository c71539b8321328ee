// Checks that a call of the capture client fails with its exception, of the
// status and detail text given.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "capture_exception.h"

namespace CaptureTesting {

template <typename Call>
void ExpectFailure(Call call, int status, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected status " << status << " \"" << text << "\"";
    } catch (const QX_KEL::RIVO::CLIENT::Exception& error) {
        EXPECT_EQ(error.status(), status) << error.what();
        EXPECT_EQ(std::string(error.text()), text) << error.what();
    }
}

}  // namespace CaptureTesting
