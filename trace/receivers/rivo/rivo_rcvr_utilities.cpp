#include "rivo_rcvr_utilities.h"

#include <algorithm>

#include "receiver_error.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

namespace {

// The code and the line an index past the end is reported with, the ones
// the receiver's logs have always named.
constexpr int32_t kIndexPastEnd = 5;
constexpr int kIndexPastEndLine = 80;

}  // namespace

int32_t CountListItems(const std::string& text)
{
    return text.empty() ? 0 : static_cast<int32_t>(std::count(text.begin(), text.end(), ',')) + 1;
}

const char* GetListItem(const std::string& text, int32_t index, std::string& item)
{
    item.clear();
    if (text.empty()) {
        return item.c_str();
    }
    if (index < 0) {
        throw Error(kUtilitiesSource, kIndexPastEndLine, kIndexPastEnd, nullptr);
    }
    std::string::size_type start = 0;
    for (int32_t skipped = 0; skipped < index; ++skipped) {
        const std::string::size_type comma = text.find(',', start);
        if (comma == std::string::npos) {
            throw Error(kUtilitiesSource, kIndexPastEndLine, kIndexPastEnd, nullptr);
        }
        start = comma + 1;
    }
    item = text.substr(start, text.find(',', start) - start);
    return item.c_str();
}

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
