// Which platform library serves a device: the platform database's answer for
// the device's identification code, asked once per code and process.
#pragma once

#include <cstdint>
#include <string>

namespace EvxTrace {

class Database_t;

// The platform database of qx_evxt_database, bound with the system loader on
// the first call that finds none yet and kept for the rest of the process;
// null (tried again on the next call) when the library, its export or the
// database is missing.
Database_t* LoadPlatformDatabase();

// The platform of the device id: true with the platform's name; false when
// the id has no supported platform, with the reason in the error text the
// first time the id is looked up (later lookups of the id answer false
// without a reason). Every id, supported or not, is looked up once; a
// missing database is not remembered.
bool LookupPlatformName(uint32_t deviceId, std::string& platform, std::string& error);

}  // namespace EvxTrace
