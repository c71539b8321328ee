// The test controls of the data-source stand-ins (OnchipDataSource,
// ZelDataSource, RivoDataSource, VedraDataSource, MtbStreamDataSource: one
// source built under each name). Each library counts the sources it made and
// destroyed; the seam DATASOURCE_TEST_CREATE=null makes CreateDataSource
// answer null, =throw makes it throw lumenToolsError "Data source test
// failure"; DATASOURCE_TEST_DESTROY=throw makes DestroyDataSource throw
// "Data source destroy test failure" after it destroyed the source.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dynamic_library.h"

namespace DataSourceTesting {

using Count_t = std::int32_t (*)();

// The count of a library by its base name; -1 when the library or the
// export cannot be found.
inline std::int32_t Count(const std::string& library, const char* exportName)
{
    const auto bound = reinterpret_cast<Count_t>(Platform::FindSymbol(Platform::OpenLibrary(library), exportName));
    return bound != nullptr ? bound() : -1;
}

inline std::int32_t Made(const std::string& library)
{
    return Count(library, "DataSourceTest_Made");
}

inline std::int32_t Destroyed(const std::string& library)
{
    return Count(library, "DataSourceTest_Destroyed");
}

}  // namespace DataSourceTesting
