// The use cases of the stand-alone energy library as queue commands: a
// measurement and a production test, each holding its library handle, whose
// destruction releases it.
#pragma once

#include "command_queue.h"
#include "joulemarkstandalone.h"

namespace qscope {

class joulemark : public qscope_command {
public:
    joulemark() = default;
    ~joulemark() override;
    joulemark(const joulemark&) = delete;
    joulemark& operator=(const joulemark&) = delete;

    // joulemark_create; whether it gave a handle (the library tells its own
    // errors). The other entry points are bound first, so that one missing
    // fails before a measurement exists.
    bool Create(const JoulemarkConfig& config);

    int32_t Run() override;
    int32_t Stop() override;

private:
    void* handle_ = nullptr;
};

class prodtest : public qscope_command {
public:
    prodtest() = default;
    ~prodtest() override;
    prodtest(const prodtest&) = delete;
    prodtest& operator=(const prodtest&) = delete;

    // prodtest_create, as joulemark's Create.
    bool Create(const ProdtestConfig& config);

    int32_t Run() override;
    int32_t Stop() override;

private:
    void* handle_ = nullptr;
};

}  // namespace qscope
