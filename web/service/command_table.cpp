#include "command_table.h"

// The "webScope." commands and the front class they call are not part of the
// service yet: a connection knows "listCommands" alone.
void RegisterWebScopeCommands(JSONInterface::Translator&)
{
}
