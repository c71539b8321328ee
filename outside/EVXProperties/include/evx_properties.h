// The entry point of the library of event-triggering property definitions,
// bound by name. The stand-in knows no interface: it stores null and answers
// -1 for every name (nothing is stored through a null pointer).
#pragma once

#include "platform/export.h"

QX_EXPORT_C int QueryInterface(const char* name, void** object);
using QueryInterface_t = int (*)(const char* name, void** object);
