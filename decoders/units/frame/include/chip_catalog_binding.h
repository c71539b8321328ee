// A decode unit's hold on the outside chip catalogue: the library
// "ChipCatalogAccess" loaded by name and one catalogue object made by its
// CreateChipCatalogAccess. Without the library, its create export or an
// object, the catalogue is null and the unit works without it.
#pragma once

#include "chip_catalog_access.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {

class ChipCatalogBinding {
public:
    // Loads the library and makes the object; never throws.
    ChipCatalogBinding();
    // Gives the object to the library's DestroyChipCatalogAccess, then
    // releases the library.
    ~ChipCatalogBinding();

    ChipCatalogBinding(const ChipCatalogBinding&) = delete;
    ChipCatalogBinding& operator=(const ChipCatalogBinding&) = delete;

    // The catalogue, or null.
    CChipCatalogAccess* Catalog() const { return catalog_; }

private:
    // Declared first: released after the object.
    QX_KEL::uDll library_;
    CChipCatalogAccess* catalog_ = nullptr;
    DestroyChipCatalogAccessFunction destroy_ = nullptr;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
