// The library's analysis systems in creation order: the only place that
// keeps a system alive between the host's calls. A system is found by its id
// from the front, so that the first of an id is the one that answers.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "orla_system.h"

namespace Orla {

class OrlaSystemTable {
public:
    // The library's one table, made on first use and never destroyed, so
    // that a host that exits holding systems does not run their destructors
    // after the adapters they use are gone.
    static OrlaSystemTable& Instance();

    // The first system of the id; null when there is none.
    OrlaSystem* Find(int systemId) const;
    void Append(std::unique_ptr<OrlaSystem> system);
    // Destroys the first system of the id, if any; the others keep their
    // order.
    void RemoveFirst(int systemId);

private:
    // The index of the first system of the id; the count when there is none.
    std::size_t FirstOf(int systemId) const;

    std::vector<std::unique_ptr<OrlaSystem>> systems_;
};

}  // namespace Orla
