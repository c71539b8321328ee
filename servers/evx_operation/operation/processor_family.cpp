#include "processor_family.h"

#include <algorithm>
#include <iterator>

#include "HostTarget.h"
#include "cpu_roles.h"
#include "uLogManager.h"

namespace TargetOperations {

namespace {

template <typename List>
bool Holds(const List& list, std::uint32_t value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

std::uint32_t DecimalDigits(std::uint32_t number)
{
    std::uint32_t digits = 1;
    for (; number >= 10; number /= 10) {
        ++digits;
    }
    return digits;
}

}  // namespace

bool IsLumenToolsFamily(IHostTarget* target, const CpuRoles& roles)
{
    IProcessorDescriptor* identification = nullptr;
    if (target != nullptr) {
        target->GetProcessorDescriptor(&identification);
    }
    if (identification == nullptr) {
        return false;
    }
    const std::uint32_t processorId = identification->GetProcessorId();
    std::uint32_t subFamily = 0;
    if (DecimalDigits(processorId) == 8) {
        if (roles.IsArmDebugFamily(static_cast<std::int32_t>(processorId / 100000))) {
            return false;
        }
        subFamily = processorId / 1000;
        if (subFamily > 10) {
            subFamily /= 10;
        }
    } else {
        const std::uint32_t word = identification->GetIdWord();
        const std::uint32_t family = (word >> 22) % 1024;
        if (roles.IsArmDebugFamily(static_cast<std::int32_t>(family))) {
            return false;
        }
        subFamily = (word >> 10) & 0xEFF;
        if (family == kFirstToolsFamily || family == kSecondToolsFamily) {
            QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage,
                                                      "EVXOperationServer: IsLumenToolsFamily- Family=0x%x, Subfamily=%d",
                                                      family, subFamily);
            if ((family == kFirstToolsFamily && Holds(kFirstToolsSubFamilies, subFamily)) ||
                (family == kSecondToolsFamily && subFamily == kSecondToolsSubFamily)) {
                return true;
            }
        }
        subFamily >>= 4;
    }
    return Holds(kToolsSubFamilies, subFamily);
}

}  // namespace TargetOperations
