// Items of the comma-separated lists that the channel driver answers its
// list attributes from ("a,b,c").
#pragma once

#include <cstdint>
#include <string>

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

// 0 for the empty text, else the number of "," plus 1.
int32_t CountListItems(const std::string& text);

// Replaces the item with the list's item at the 0-based index (the last item
// runs to the end of the text) and returns its characters; the empty text
// gives the empty item. An index past the end, or below 0, throws Error code 5
// with the detail line "RivoRcvr_Utilities(80)".
const char* GetListItem(const std::string& text, int32_t index, std::string& item);

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
