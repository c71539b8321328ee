#include "evx_testing/simulated_core.h"

#include <algorithm>
#include <utility>

#include "EmuTgtLinkTesting.h"

namespace evx_testing {

namespace {

Qx::Kel::Lumen::TargetAdapter* ResetAdapter(const std::string& processor)
{
    if (!EmuTgtLinkTesting::SimulateProcessor(processor.c_str(), false, true) ||
        !EmuTgtLinkTesting::Reset(processor.c_str())) {
        return nullptr;
    }
    return EmuTgtLinkTesting::Adapter(processor.c_str());
}

}  // namespace

simulated_core::simulated_core(std::string processor, std::uint8_t page)
    : simulated_core(processor, page, ResetAdapter(processor))
{
}

simulated_core::simulated_core(std::string processor, std::uint8_t page, Qx::Kel::Lumen::TargetAdapter* adapter)
    : processor_(std::move(processor)), ready_(adapter != nullptr), access_(adapter, page)
{
}

std::size_t simulated_core::mark() const
{
    return EmuTgtLinkTesting::AccessLogLines(processor_.c_str()).size();
}

std::vector<std::string> simulated_core::access_log(std::size_t from) const
{
    std::vector<std::string> lines = EmuTgtLinkTesting::AccessLogLines(processor_.c_str());
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
    return lines;
}

}  // namespace evx_testing
