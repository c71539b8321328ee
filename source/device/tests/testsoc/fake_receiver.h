// The test SoC's receiver object.
#pragma once

#include <string>

#include "trace_receiver.h"

namespace EvxTrace {
namespace TestSoc {

class FakeReceiver_t : public Trace::Receiver_t {
public:
    explicit FakeReceiver_t(const std::string& name) : name_(name) {}
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace TestSoc
}  // namespace EvxTrace
