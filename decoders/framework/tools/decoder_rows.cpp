// decoder_rows LIBRARY TRACE [options]: pages the rows of a fixed-mode
// decoder library out of a file of raw trace bytes, set up as the host sets
// a decoder up. See docs/tools.md for the options and the output.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chip_id_lookup_testing/chip_id_database.h"
#include "decoder_testing/byte_map_program_source.h"
#include "decoder_testing/decoder_host.h"
#include "decoder_testing/decoder_page.h"
#include "decoder_testing/file_record_source.h"
#include "decoder_testing/map_config_manager.h"
#include "lumenToolsError.h"

namespace {

using namespace Qx::Kel::Trace;
using namespace DecoderTesting;

constexpr int kBadArguments = 2;

struct BadArguments : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::uint64_t ParseNumber(const std::string& text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
        throw BadArguments("not a number: " + text);
    }
    try {
        return std::stoull(digits, nullptr, hex ? 16 : 10);
    } catch (const std::out_of_range&) {
        throw BadArguments("number too large: " + text);
    }
}

struct Image {
    std::uint64_t address;
    std::string file;
};

struct Options {
    std::string library;
    std::string trace;
    std::uint32_t blockBytes = FileRecordSource::kDefaultBlockBytes;
    std::uint32_t cpuId = 0;
    std::string cpuName = "Cpu_0";
    std::uint32_t revision = 0;
    std::optional<std::string> atbId;
    std::vector<std::pair<std::string, std::uint32_t>> settings;
    std::vector<Image> images;
    std::optional<std::uint8_t> endianness;
    unsigned rows = 100;
    std::vector<std::string> seeks;  // empty: start, then next until a read gives no rows
};

std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> items;
    std::stringstream stream(list);
    for (std::string item; std::getline(stream, item, ',');) {
        if (item.empty()) throw BadArguments("empty item in --seek " + list);
        items.push_back(item);
    }
    return items;
}

constexpr const char* kUsage =
    "usage: decoder_rows LIBRARY TRACE [--block N] [--cpu ID] [--name TEXT] [--rev N] [--atb ID]\n"
    "                    [--set KEY=NUMBER]... [--image ADDRESS FILE]... [--endian BYTE] [--rows N]\n"
    "                    [--seek start|next|prev|end|pct:V|tpos:P:O,...]\n";

constexpr const char* kHelp =
    "Pages the rows of a fixed-mode decoder library out of a file of raw trace bytes.\n"
    "  --block N              bytes a read serves (4096)\n"
    "  --cpu ID               the CPU id (0)\n"
    "  --name TEXT            the CPU name (Cpu_0)\n"
    "  --rev N                the CPU revision (0)\n"
    "  --atb ID               the CPU's trace-bus id, in its chip-identification entry (none)\n"
    "  --set KEY=NUMBER       a decoder setting; repeatable\n"
    "  --image ADDRESS FILE   program bytes at the address; repeatable\n"
    "  --endian BYTE          the program image's byte-order byte\n"
    "  --rows N               rows per read (100)\n"
    "  --seek LIST            comma-separated seeks, run as written (start, then next until no rows)\n"
    "  --help                 this text\n"
    "Numbers are decimal or 0x-prefixed hexadecimal.\n";

// --help anywhere: the usage and the options, nothing else done.
bool AsksForHelp(int argc, char** argv)
{
    for (int at = 1; at < argc; ++at) {
        if (std::string(argv[at]) == "--help") return true;
    }
    return false;
}

// The id as the chip-identification entry holds it: hexadecimal digits.
std::string AtbIdText(std::uint32_t atbId)
{
    char text[9];
    std::snprintf(text, sizeof(text), "%x", atbId);
    return text;
}

Options ParseOptions(int argc, char** argv)
{
    if (argc < 3) throw BadArguments(std::string("too few arguments\n") + kUsage);
    Options options;
    options.library = argv[1];
    options.trace = argv[2];
    const auto u32 = [](const std::string& text) {
        const std::uint64_t value = ParseNumber(text);
        if (value > 0xFFFFFFFFu) throw BadArguments("number too large: " + text);
        return static_cast<std::uint32_t>(value);
    };
    for (int at = 3; at < argc; ++at) {
        const std::string option = argv[at];
        const auto next = [&]() -> std::string {
            if (at + 1 >= argc) throw BadArguments(option + " needs a value");
            return argv[++at];
        };
        if (option == "--block") {
            options.blockBytes = u32(next());
            if (options.blockBytes == 0) throw BadArguments("--block must be above 0");
        } else if (option == "--cpu") {
            options.cpuId = u32(next());
        } else if (option == "--name") {
            options.cpuName = next();
        } else if (option == "--rev") {
            options.revision = u32(next());
        } else if (option == "--atb") {
            options.atbId = AtbIdText(u32(next()));
        } else if (option == "--set") {
            const std::string setting = next();
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0) throw BadArguments("--set takes KEY=NUMBER");
            options.settings.emplace_back(setting.substr(0, equals), u32(setting.substr(equals + 1)));
        } else if (option == "--image") {
            const std::uint64_t address = ParseNumber(next());
            options.images.push_back(Image{address, next()});
        } else if (option == "--endian") {
            const std::uint32_t byte = u32(next());
            if (byte > 0xFF) throw BadArguments("--endian takes a byte");
            options.endianness = static_cast<std::uint8_t>(byte);
        } else if (option == "--rows") {
            options.rows = u32(next());
            if (options.rows == 0) throw BadArguments("--rows must be above 0");
        } else if (option == "--seek") {
            options.seeks = SplitList(next());
        } else {
            throw BadArguments("unknown option " + option + "\n" + kUsage);
        }
    }
    return options;
}

struct Seek {
    explicit Seek(eTraceSeek seekKind, unsigned seekValue = 0) : kind(seekKind), value(seekValue) {}

    eTraceSeek kind;
    unsigned value;
    TracePosition position;
};

Seek ParseSeek(const std::string& item)
{
    if (item == "start") return Seek(eTraceSeekStart);
    if (item == "next") return Seek(eTraceSeekNextPage);
    if (item == "prev") return Seek(eTraceSeekPreviousPage);
    if (item == "end") return Seek(eTraceSeekEnd);
    if (item.rfind("pct:", 0) == 0) {
        const std::uint64_t value = ParseNumber(item.substr(4));
        if (value > 100) throw BadArguments("a percentage above 100: " + item);
        return Seek(eTraceSeekPercentage, static_cast<unsigned>(value));
    }
    if (item.rfind("tpos:", 0) == 0) {
        const std::size_t colon = item.find(':', 5);
        if (colon == std::string::npos) throw BadArguments("tpos takes tpos:P:O");
        Seek seek(eTraceSeekTPos);
        const std::uint64_t position = ParseNumber(item.substr(5, colon - 5));
        const std::uint64_t offset = ParseNumber(item.substr(colon + 1));
        if (position > 0xFFFFFFFFu || offset > 0xFFFFFFFFu) throw BadArguments("number too large: " + item);
        seek.position.sampleNumber = static_cast<std::uint32_t>(position);
        seek.position.sampleOffset = static_cast<std::uint32_t>(offset);
        return seek;
    }
    throw BadArguments("unknown seek " + item);
}

// "0x" and the cell's bytes read as one little-endian number, in lower-case
// hexadecimal.
std::string HexValue(const std::vector<std::uint8_t>& cell)
{
    std::string digits;
    char pair[3];
    for (std::size_t i = cell.size(); i-- > 0;) {
        std::snprintf(pair, sizeof(pair), "%02x", cell[i]);
        digits += pair;
    }
    const std::size_t first = digits.find_first_not_of('0');
    return "0x" + (first == std::string::npos ? std::string("0") : digits.substr(first));
}

struct Column {
    std::string name;
    bool text;
};

// The rows of one read, each after its trace position.
void PrintRows(const DecoderPage& page, unsigned rows, const std::vector<Column>& columns)
{
    for (unsigned row = 0; row < rows; ++row) {
        const TracePosition& position = page.Position(row);
        std::cout << "row\t" << position.sampleNumber << '\t' << position.sampleOffset;
        for (std::size_t added = 0; added < columns.size(); ++added) {
            if (!page.Present(row, added)) continue;
            std::cout << '\t' << columns[added].name << '='
                      << (columns[added].text ? page.Text(row, added) : HexValue(page.CellBytes(row, added)));
        }
        std::cout << '\n';
    }
}

void PrintInits(const FileRecordSource& source, std::size_t& printed)
{
    const std::vector<std::string>& calls = source.Calls();
    for (; printed < calls.size(); ++printed) {
        std::istringstream line(calls[printed]);
        std::string name, bits, traceId;
        line >> name >> bits >> traceId;
        if (name == "Init") std::cout << "init\t" << bits << '\t' << traceId << '\n';
    }
}

int Run(const Options& options)
{
    FileRecordSource source(FileRecordSource::ReadFile(options.trace), options.blockBytes);
    ByteMapProgramSource image;
    for (const Image& range : options.images) {
        image.Map(range.address, FileRecordSource::ReadFile(range.file));
    }
    image.SetEndianness(options.endianness);
    ChipIdLookupTesting::ChipIdDatabase lookup;
    if (options.atbId) {
        lookup.AddDevice(options.cpuName).SetCharacteristic("DEV_CHAR_ATB_ID", *options.atbId);
    }
    MapConfigManager manager;
    manager.SetCpu(options.cpuId, options.revision, options.cpuName);
    for (const auto& setting : options.settings) {
        manager.SetTraceProperty(setting.first, TracePropertyValue{TracePropertyValue::kNumber, "", setting.second});
    }
    DecoderHost host(options.library);

    DecoderSetup setup;
    setup.cpu.name = options.cpuName.c_str();
    setup.cpu.cpuId = options.cpuId;
    setup.cpu.kind = options.revision;
    setup.dataSource = &source;
    setup.programData = options.images.empty() ? nullptr : &image;
    setup.lookup = options.atbId ? &lookup : nullptr;
    setup.configManager = &manager;

    std::size_t initsPrinted = 0;
    std::vector<Column> columns;
    CFmtrInInit* decoder = nullptr;
    try {
        decoder = &host.Open(setup);
        PrintInits(source, initsPrinted);
        int count = 0;
        decoder->GetNumberOfColumns(&count);
        for (int column = 0; column < count; ++column) {
            int inputCode = 0, bitSize = 0;
            bool isText = false;
            std::string name, shortName, description;
            decoder->GetColumnInfo(column, &inputCode, &bitSize, &isText, name, shortName, description);
            const bool asText = name == "Trace Status";
            decoder->AddColumn(column, asText);
            columns.push_back(Column{name, asText});
        }
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        PrintInits(source, initsPrinted);
        std::cout << "error\t" << error.GetErrorText() << '\n';
        return 0;
    }

    std::vector<AddedColumn> added;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        added.push_back(AddedColumn{static_cast<int>(column), columns[column].text});
    }
    DecoderPage page(*decoder, added, options.rows);
    const auto read = [&](const std::string& item) {
        const Seek seek = ParseSeek(item);
        try {
            const unsigned rows = page.Read(seek.kind, seek.value, seek.position);
            PrintInits(source, initsPrinted);
            std::cout << "seek\t" << item << '\t' << rows << '\n';
            PrintRows(page, rows, columns);
            return rows;
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            PrintInits(source, initsPrinted);
            std::cout << "error\t" << error.GetErrorText() << '\n';
            return 0u;
        }
    };
    if (options.seeks.empty()) {
        if (read("start") > 0) {
            while (read("next") > 0) {
            }
        }
    } else {
        for (const std::string& item : options.seeks) read(item);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (AsksForHelp(argc, argv)) {
            std::cout << kUsage << kHelp;
            return 0;
        }
        const Options options = ParseOptions(argc, argv);
        for (const std::string& item : options.seeks) ParseSeek(item);
        return Run(options);
    } catch (const BadArguments& bad) {
        std::cerr << "decoder_rows: " << bad.what() << '\n';
        return kBadArguments;
    } catch (const std::exception& failure) {
        std::cerr << "decoder_rows: " << failure.what() << '\n';
        return kBadArguments;
    }
}
