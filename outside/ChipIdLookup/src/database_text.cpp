// The stand-in's database text: one statement a line (README.md).
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <stdexcept>

#include "chip_id_lookup_testing/chip_id_database.h"

namespace ChipIdLookupTesting {

namespace {

constexpr const char* kBlanks = " \t\r";

std::string Trimmed(const std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// "<key> = <value>": both trimmed, the key not empty unless an empty key is
// allowed.
std::pair<std::string, std::string> KeyAndValue(const std::string& text, bool emptyKeyAllowed = false)
{
    const std::string::size_type equals = text.find('=');
    if (equals == std::string::npos) {
        throw std::runtime_error("\"=\" missing");
    }
    std::pair<std::string, std::string> pair{Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1))};
    if (pair.first.empty() && !emptyKeyAllowed) {
        throw std::runtime_error("key missing");
    }
    return pair;
}

// A number as a C literal (decimal, 0x hexadecimal or 0 octal) up to most.
uint32_t Number(const std::string& text, uint32_t most, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || errno != 0 || value > most) {
        throw std::runtime_error(std::string(what) + " \"" + text + "\" is no number up to " + std::to_string(most));
    }
    return static_cast<uint32_t>(value);
}

// "<name> memory <address> [page <p>] [unit <bytes>]" or "<name> debugger
// <debugger name>".
DatabaseRegister RegisterOf(const std::string& text)
{
    std::istringstream words(text);
    std::string name;
    std::string kind;
    if (!(words >> name >> kind)) {
        throw std::runtime_error("register needs a name and \"memory\" or \"debugger\"");
    }
    if (kind == "debugger") {
        std::string debuggerName;
        std::getline(words >> std::ws, debuggerName);
        if (debuggerName.empty()) {
            throw std::runtime_error("debugger name missing");
        }
        return DatabaseRegister::Debugger(name, Trimmed(debuggerName));
    }
    std::string address;
    if (kind != "memory" || !(words >> address)) {
        throw std::runtime_error("register needs \"memory <address>\" or \"debugger <name>\"");
    }
    uint32_t page = 0;
    uint32_t unit = 1;
    for (std::string option, value; words >> option;) {
        if (!(words >> value) || (option != "page" && option != "unit")) {
            throw std::runtime_error("register option \"" + option + "\" is not \"page <p>\" or \"unit <bytes>\"");
        }
        if (option == "page") {
            page = Number(value, 0xFFFF, "page");
        } else {
            unit = Number(value, 0xFFFFFFFF, "unit");
        }
    }
    if (unit == 0) {
        throw std::runtime_error("unit 0");
    }
    return DatabaseRegister::Memory(name, Number(address, 0xFFFFFFFF, "address"), static_cast<uint16_t>(page), unit);
}

void ReadStatement(const std::string& line, ChipIdDatabase& database, DatabaseEntry*& device,
                   DatabaseEntry*& current)
{
    const std::string::size_type split = line.find_first_of(kBlanks);
    const std::string keyword = line.substr(0, split);
    const std::string rest = split == std::string::npos ? std::string() : Trimmed(line.substr(split));
    if (keyword == "device" || keyword == "module") {
        if (rest.empty()) {
            throw std::runtime_error(keyword + " name missing");
        }
        if (keyword == "device") {
            device = current = &database.AddDevice(rest);
            return;
        }
        if (device == nullptr) {
            throw std::runtime_error("module before any device");
        }
        current = &device->AddModule(rest);
        return;
    }
    if (keyword == "identification") {
        if (rest.empty()) {
            throw std::runtime_error("identification number missing");
        }
        if (rest.find_first_of(kBlanks) != std::string::npos) {
            throw std::runtime_error("text after the identification number");
        }
        if (database.Identification()) {
            throw std::runtime_error("identification twice");
        }
        database.SetIdentification(Number(rest, 0xFFFFFFFF, "identification"));
        return;
    }
    if (current == nullptr) {
        throw std::runtime_error(keyword + " before any device");
    }
    if (keyword == "absent" || keyword == "nocomponent") {
        if (current == device || !rest.empty()) {
            throw std::runtime_error(keyword + " stands alone after a module");
        }
        if (keyword == "absent") {
            current->MarkAbsent();
        } else {
            current->MarkNoComponent();
        }
        return;
    }
    if (keyword == "record") {
        if (current == device) {
            throw std::runtime_error("record belongs to a module");
        }
        if (rest.empty()) {
            throw std::runtime_error("record name missing");
        }
        current->SetAssociatedRecord(rest);
        return;
    }
    if (keyword == "lookup") {
        if (current != device) {
            throw std::runtime_error("lookup belongs to a device");
        }
        const auto [selector, text] = KeyAndValue(rest);
        current->SetLookupText(static_cast<int>(Number(selector, 0x7FFFFFFF, "selector")), text);
        return;
    }
    if (keyword == "type" || keyword == "connection") {
        if (rest.empty()) {
            throw std::runtime_error(keyword + " text missing");
        }
        if (keyword == "type") {
            current->SetType(rest);
        } else {
            current->SetConnectionName(rest);
        }
    } else if (keyword == "register") {
        current->AddRegister(RegisterOf(rest));
    } else if (keyword == "characteristic") {
        const auto [key, value] = KeyAndValue(rest);
        current->SetCharacteristic(key, value);
    } else if (keyword == "value") {
        const auto [key, value] = KeyAndValue(rest);
        current->SetValue(key, value);
    } else if (keyword == "property") {
        const std::string::size_type nameEnd = rest.find_first_of(kBlanks);
        if (nameEnd == std::string::npos) {
            throw std::runtime_error("property item missing");
        }
        // An item may have an empty key ("property <name> = <value>").
        const auto [key, value] = KeyAndValue(rest.substr(nameEnd), true);
        current->AddPropertyItem(rest.substr(0, nameEnd), key, value);
    } else {
        throw std::runtime_error("unknown statement \"" + keyword + "\"");
    }
}

}  // namespace

void ReadDatabaseText(std::istream& text, ChipIdDatabase& database)
{
    DatabaseEntry* device = nullptr;
    DatabaseEntry* current = nullptr;
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        const std::string statement = Trimmed(line);
        if (statement.empty() || statement[0] == '#') {
            continue;
        }
        try {
            ReadStatement(statement, database, device, current);
        } catch (const std::exception& error) {
            throw std::runtime_error("line " + std::to_string(number) + ": " + error.what());
        }
    }
}

}  // namespace ChipIdLookupTesting
