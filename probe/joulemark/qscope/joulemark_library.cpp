#include "joulemark_library.h"

#include <stdexcept>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/filesystem.h"
#include "uEnvironment.h"

namespace qscope {

namespace {

constexpr const char* kBaseName = "joulemarkstandalone";

void ModuleMarker() {}

std::string FileName()
{
    std::string fileName;
    QX_KEL::uDll::GetPlatformName(kBaseName, fileName);
    return fileName;
}

// The scan library's folder of the probe package's installation, on PATH
// (its entries separated by ":"), as the library's own installation wants
// it. Nothing here loads through PATH.
void AppendScanLibraryToPath()
{
    std::string path = QX_KEL::uEnvironment::GetVariable("PATH");
    std::string scanLibrary;
    QX_KEL::uEnvironment::AppendPath(scanLibrary, "..\\..\\..\\..\\common\\scanlib");
    path += ":" + scanLibrary;
    QX_KEL::uEnvironment::SetVariable("PATH", path.c_str());
}

}  // namespace

JoulemarkLibrary& JoulemarkLibrary::ForJoulemark()
{
    static JoulemarkLibrary& library = *new JoulemarkLibrary;
    return library;
}

JoulemarkLibrary& JoulemarkLibrary::ForProdtest()
{
    static JoulemarkLibrary& library = *new JoulemarkLibrary;
    return library;
}

std::vector<std::string> JoulemarkLibrary::LoadAttempts()
{
    const std::string fileName = FileName();
    std::vector<std::string> attempts;
    const std::string program = Platform::ModulePathOf(reinterpret_cast<const void*>(&ModuleMarker));
    const std::string::size_type slash = program.rfind(Platform::kPathSeparator);
    if (slash != std::string::npos) {
        for (const char* folder : {"..", "joulemark"}) {
            std::string path = program.substr(0, slash);
            QX_KEL::uEnvironment::AppendPath(path, folder);
            QX_KEL::uEnvironment::AppendPath(path, fileName.c_str());
            attempts.push_back(path);
        }
    }
    attempts.push_back(fileName);
    return attempts;
}

void* JoulemarkLibrary::EntryPoint(const char* name)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!library_.IsLoaded()) {
        Load();
    }
    const auto found = entryPoints_.find(name);
    if (found != entryPoints_.end()) {
        return found->second;
    }
    void* address = library_.GetSymbol(name);
    if (address == nullptr) {
        address = library_.GetSymbol((std::string("_") + name).c_str());
    }
    if (address == nullptr) {
        throw std::runtime_error(std::string("Function ") + name + " not found in " + loadedFrom_ + "\n");
    }
    entryPoints_.emplace(name, address);
    return address;
}

void JoulemarkLibrary::Load()
{
    AppendScanLibraryToPath();
    for (const std::string& attempt : LoadAttempts()) {
        if (library_.Load(attempt.c_str())) {
            loadedFrom_ = attempt;
            return;
        }
    }
    throw std::runtime_error("Unable to load " + FileName() + "\n");
}

}  // namespace qscope
