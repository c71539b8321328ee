// The test controls of the ImageFetch stand-in (also built as
// CoffProgramSource), bound by name the way the session binds the library,
// so that they reach the instance it loaded. Each takes the library's base
// name.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ImageFetch.h"
#include "platform/dynamic_library.h"

namespace ImageFetchTesting {

constexpr const char* kImageFetch = "ImageFetch";

template <typename Function>
Function BindExport(const char* name, const char* library)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary(library), name));
}

// -1 when the library cannot be found.
inline int ReadersMade(const char* library = kImageFetch)
{
    const auto bound = BindExport<ImageFetchTest_Count_t>("ImageFetchTest_ReadersMade", library);
    return bound != nullptr ? bound() : -1;
}

inline int ReadersDestroyed(const char* library = kImageFetch)
{
    const auto bound = BindExport<ImageFetchTest_Count_t>("ImageFetchTest_ReadersDestroyed", library);
    return bound != nullptr ? bound() : -1;
}

// The live reader's file names in the order it was given them.
inline std::vector<std::string> LiveFileNames(const char* library = kImageFetch)
{
    const auto bound = BindExport<ImageFetchTest_Text_t>("ImageFetchTest_LiveFileNames", library);
    std::vector<std::string> names;
    std::istringstream text(bound != nullptr ? bound() : "");
    for (std::string line; std::getline(text, line);) {
        names.push_back(line);
    }
    return names;
}

inline int LiveResolveOption(const char* library = kImageFetch)
{
    const auto bound = BindExport<ImageFetchTest_Count_t>("ImageFetchTest_LiveResolveOption", library);
    return bound != nullptr ? bound() : -2;
}

}  // namespace ImageFetchTesting
