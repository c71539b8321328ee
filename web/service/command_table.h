// The browser's commands, registered into each connection's translator while
// it is built, before its own "listCommands".
#pragma once

#include "json_interface.h"

void RegisterWebScopeCommands(JSONInterface::Translator& translator);
