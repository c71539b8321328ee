/*
 * Loads the catalogue library and makes one object in the constructor, and gives that object back
 * in the destructor; any failure to load or create leaves the catalogue null.
 */
#include "chip_catalog_binding.h"

namespace Qx {
namespace Kel {
namespace Trace {

ChipCatalogBinding::ChipCatalogBinding()
{
    try {
        if (!library_.FindAndLoad(kChipCatalogLibrary, -1)) {
            return;
        }
        const auto create = library_.GetFunction<CreateChipCatalogAccessFunction>(kCreateChipCatalogAccess);
        destroy_ = library_.GetFunction<DestroyChipCatalogAccessFunction>(kDestroyChipCatalogAccess);
        if (create != nullptr) {
            catalog_ = create();
        }
    } catch (...) {
        catalog_ = nullptr;
    }
}

ChipCatalogBinding::~ChipCatalogBinding()
{
    if (catalog_ != nullptr && destroy_ != nullptr) {
        // Destructors are noexcept by default, so an exception escaping here would end the
        // process.
        try {
            destroy_(catalog_);
        } catch (...) {
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
