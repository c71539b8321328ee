#include "install_root.h"

namespace {

constexpr int kLevelsBelowRoot = 5;

}  // namespace

std::string InstallRootOf(const std::string& modulePath)
{
    std::string::size_type cut = std::string::npos;
    for (int found = 0; found < kLevelsBelowRoot; ++found) {
        if (cut == 0) {
            return "";
        }
        cut = modulePath.rfind('/', cut == std::string::npos ? cut : cut - 1);
        if (cut == std::string::npos) {
            return "";
        }
    }
    return modulePath.substr(0, cut);
}
