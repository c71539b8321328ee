#include "named_kinds.h"

#include <cstring>

namespace TargetOperations {

std::int32_t KindOfName(NamedKindTable table, const char* name)
{
    if (name == nullptr) {
        return 0;
    }
    for (std::size_t index = 0; index < table.count; ++index) {
        if (std::strcmp(table.rows[index].name, name) == 0) {
            return table.rows[index].kind;
        }
    }
    return 0;
}

}  // namespace TargetOperations
