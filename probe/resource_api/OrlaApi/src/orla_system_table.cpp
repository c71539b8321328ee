/*
 * Keeps the systems in a vector searched from the front; Find and RemoveFirst both rest on
 * FirstOf, whose answer equals the size when no id matches.
 */
#include "orla_system_table.h"

#include <utility>

namespace Orla {

OrlaSystemTable& OrlaSystemTable::Instance()
{
    static OrlaSystemTable& table = *new OrlaSystemTable;
    return table;
}

OrlaSystem* OrlaSystemTable::Find(int systemId) const
{
    const std::size_t index = FirstOf(systemId);
    return index < systems_.size() ? systems_[index].get() : nullptr;
}

void OrlaSystemTable::Append(std::unique_ptr<OrlaSystem> system)
{
    systems_.push_back(std::move(system));
}

void OrlaSystemTable::RemoveFirst(int systemId)
{
    const std::size_t index = FirstOf(systemId);
    if (index == systems_.size()) {
        return;
    }
    // Out of the table before it is destroyed.
    std::unique_ptr<OrlaSystem> released = std::move(systems_[index]);
    // Erasing closes the gap and keeps the order, so a second system of the same id would become
    // the one Find returns.
    systems_.erase(systems_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t OrlaSystemTable::FirstOf(int systemId) const
{
    std::size_t index = 0;
    while (index < systems_.size() && systems_[index]->GetId() != systemId) {
        ++index;
    }
    return index;
}

}  // namespace Orla
