#include "configuration.h"

#include <stdexcept>

namespace CfgTree {

void Configuration::CheckFault(const char* call, const Board* board)
{
    for (Fault& fault : faults) {
        if (fault.call != call || (!fault.board.empty() && (board == nullptr || board->name != fault.board))) {
            continue;
        }
        ++fault.seen;
        if (fault.seen > fault.after && (fault.count < 0 || fault.failed < fault.count)) {
            ++fault.failed;
            throw std::runtime_error(fault.message);
        }
    }
}

}  // namespace CfgTree
