// Test controls of the ChipCatalogAccess stand-in: what the library's
// objects were asked, counted since the last reset, and a create that fails.
#pragma once

#include <cstdint>

#include "platform/export.h"

QX_EXPORT_C unsigned ChipCatalogTest_Creates();
QX_EXPORT_C unsigned ChipCatalogTest_Destroys();
QX_EXPORT_C unsigned ChipCatalogTest_SetChipIdLookupCalls();
// LookupName calls for that kind and id.
QX_EXPORT_C unsigned ChipCatalogTest_LookupNameCalls(std::uint32_t kind, std::uint32_t id);
// The next CreateChipCatalogAccess answers null.
QX_EXPORT_C void ChipCatalogTest_FailNextCreate();
// Clears the counts and a pending failure.
QX_EXPORT_C void ChipCatalogTest_Reset();
