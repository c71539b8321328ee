// The fixture of the tests of what a server keeps for its operations: one
// server of the test CPU 1000 and the test operations a test makes on it,
// released before the server.
#pragma once

#include <cstdint>
#include <vector>

#include "evx_server_testing/test_operations.h"
#include "server_fixture.h"

namespace EvxServerTesting {

class OperationsOnServer : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        face_ = Create(target_);
        ASSERT_TRUE(face_);
    }

    void TearDown() override
    {
        operations_.clear();
        face_.reset();
        ServerTest::TearDown();
    }

    OperationServer& server() const { return Server(face_); }

    // A test operation of the server with the job number, not enabled.
    TestOperation& Make(std::int32_t job)
    {
        operations_.emplace_back(new TestOperation(&server()));
        operations_.back()->SetJobNumber(job);
        return *operations_.back();
    }

    TestTarget target_{std::string("Soc/Other"), 1000};
    Held<IOperationServer> face_;
    std::vector<Held<TestOperation>> operations_;
};

}  // namespace EvxServerTesting
