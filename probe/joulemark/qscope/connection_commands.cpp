// connect and disconnect, and the conversion of a connection file into a
// board file through the outside converter wkbxmlsetup.
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "argtable_library.h"
#include "commands.h"
#include "uDll.h"
#include "uEnvironment.h"
#include "wkbxmlsetup.h"

namespace qscope {

namespace {

constexpr const char* kConnectUsage = "usage: connect --device <device name> [--config <config file>] <pyl|hosted>";
constexpr const char* kBoardFile = "jm_board.dat";

// The text after the last "." of the path, empty without one.
std::string Extension(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The probe package's folders, on PATH (its entries separated by ":") as
// the converter's own installation wants them. Nothing here loads through
// PATH.
void AppendProbeFoldersToPath()
{
    std::string path = QX_KEL::uEnvironment::GetVariable("PATH");
    for (const char* folder : {"..\\..\\..\\..\\common\\bin", "..\\..\\..\\..\\common\\scanlib"}) {
        std::string entry;
        QX_KEL::uEnvironment::AppendPath(entry, folder);
        path += ":" + entry;
    }
    QX_KEL::uEnvironment::SetVariable("PATH", path.c_str());
}

// The converter, loaded by its file name on first use and kept; a load that
// failed is tried again on the next conversion.
WKBXMLToBoardConfigFileFunction Converter()
{
    static std::mutex& lock = *new std::mutex;
    static QX_KEL::uDll& library = *new QX_KEL::uDll;
    std::lock_guard<std::mutex> hold(lock);
    std::string fileName;
    QX_KEL::uDll::GetPlatformName("wkbxmlsetup", fileName);
    if (!library.IsLoaded() && !library.Load(fileName.c_str())) {
        throw std::runtime_error("Unable to load " + fileName + "\n");
    }
    auto converter = library.GetFunction<WKBXMLToBoardConfigFileFunction>("WKBXMLToBoardConfigFile");
    if (converter == nullptr) {
        throw std::runtime_error("Function WKBXMLToBoardConfigFile not found\n");
    }
    return converter;
}

bool CanBeRead(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

void ConnectCommand(Tokens& tokens, command_queue&)
{
    const ArgtableFunctions& argtable = ArgtableLibrary::Get();
    const char* const outOfMemory = "connect: insufficient memory \n";
    OptionTable table;
    arg_str* device = table.Add(argtable.strn("d", "device", "<name of device>", 0, 1, "The name of the device"));
    arg_str* config = table.Add(argtable.strn("c", "config", "<config file>", 1, 1, "Configuration file"));
    table.Add(argtable.strn(nullptr, nullptr, "<hosted|pyl>", 1, 1, "Connection type"));
    arg_lit* help = table.Close(argtable, outOfMemory);
    if (device->sval[0][0] == '\0') {
        device->sval[0] = "unused";
    }
    const int errors = table.Parse(argtable, tokens, outOfMemory);
    if (help->count == 1) {
        WriteLine("Connect to the target.");
        WriteLine(std::string(kConnectUsage) + "\n");
        return;
    }
    if (errors > 0) {
        table.PrintErrors(argtable, "connect");
        WriteLine(std::string(kConnectUsage) + "\n");
    }
    // The connection type is read and not used further.
    const std::string configValue = config->sval[0];
    if (!CanBeRead(configValue)) {
        WriteError("Could not open file " + configValue + "\n");
        return;
    }
    ConnectionState& connection = Console().connection;
    connection.configPath = configValue;
    connection.deviceName = device->sval[0];
    connection.connected = true;
    ConvertConnectionFile(connection);
}

void ConvertConnectionFile(ConnectionState& connection)
{
    const std::string extension = Extension(connection.configPath);
    if (extension == "dat") {
        return;
    }
    if (extension != "wkbxml") {
        throw std::runtime_error("Incorrect connection file " + connection.configPath +
                                 ". Must be a .dat or .wkbxml.\n");
    }
    AppendProbeFoldersToPath();
    if (Converter()(connection.configPath, kBoardFile) != 0) {
        throw std::runtime_error("Could not convert WKBXML to Board Config file.\n");
    }
    connection.configPath = kBoardFile;
}

void DisconnectCommand(Tokens& tokens, command_queue&)
{
    if (tokens.size() > 1) {
        WriteLine("Usage: disconnect");
        return;
    }
    Console().connection = ConnectionState();
}

void ConnectHelp(bool)
{
    WriteLine("Connect to the target");
}

void DisconnectHelp(bool)
{
    WriteLine("Disconnect from a target");
}

}  // namespace qscope
