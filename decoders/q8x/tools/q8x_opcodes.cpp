// Lists the vector-DSP opcode table and runs its decoders on words given on
// standard input, for tests and for comparing the table with its sources.
// One table per run; output tab-separated, words, addresses, targets and
// condition masks in hexadecimal.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "execute_packet_fetch.h"
#include "opcode_table.h"

namespace {

const char kUsage[] =
    "usage: q8x_opcodes rows\n"
    "       q8x_opcodes access\n"
    "       q8x_opcodes classify            < words, one a line\n"
    "       q8x_opcodes packet              < lines of ADDRESS WORD...\n"
    "       q8x_opcodes fetch IMAGE BASE    < packet addresses, one a line\n";

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%" PRIX64, value);
    return text;
}

std::string HexWord(uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08" PRIX32, word);
    return text;
}

// A hexadecimal number, "0x" optional, of at most `maxDigits` digits.
bool ParseHex(const std::string& text, int maxDigits, uint64_t& value)
{
    std::size_t from = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        from = 2;
    }
    const std::size_t digits = text.size() - from;
    if (digits == 0 || digits > static_cast<std::size_t>(maxDigits) ||
        text.find_first_not_of("0123456789abcdefABCDEF", from) != std::string::npos) {
        return false;
    }
    value = std::stoull(text.substr(from), nullptr, 16);
    return true;
}

class InputError : public std::runtime_error {
public:
    InputError(std::size_t line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message)
    {
    }
};

// The blank-separated hexadecimal fields of each non-empty input line.
template <typename LineHandler>
void ForEachInputLine(LineHandler handle)
{
    std::string line;
    for (std::size_t number = 1; std::getline(std::cin, line); ++number) {
        std::istringstream fields(line);
        std::vector<std::string> texts;
        for (std::string text; fields >> text;) {
            texts.push_back(text);
        }
        if (!texts.empty()) {
            handle(number, texts);
        }
    }
}

uint32_t ParseWord(std::size_t line, const std::string& text)
{
    uint64_t word = 0;
    if (!ParseHex(text, 8, word)) {
        throw InputError(line, "'" + text + "' is no hexadecimal 32-bit word");
    }
    return static_cast<uint32_t>(word);
}

void ListRows(const q8x::OpcodeTable& table)
{
    for (int position = 1; position < q8x::kTablePositions; ++position) {
        for (const auto& [key, row] : table.Space(position)) {
            std::cout << position << '\t' << q8x::kSpaceAtPosition[position] << '\t' << key << '\t'
                      << row.opId << '\t' << row.variantName << '\t' << row.formId << '\t'
                      << row.formName << '\t' << row.operandFormat << '\t' << row.operandKinds << '\t'
                      << row.mnemonic << '\t' << row.operandAccess << '\t' << row.opClass << '\t'
                      << int{row.flag1} << '\t' << int{row.flag2} << '\t' << int{row.flag3} << '\t'
                      << row.kindCode << '\n';
        }
    }
}

void ListMemoryAccess(const q8x::OpcodeTable& table)
{
    for (const auto& [opId, access] : table.MemoryAccessTable()) {
        std::cout << opId << '\t' << access.kindLetter << '\t' << int{access.sizeCode} << '\t'
                  << access.sizeBytes << '\t' << int{access.flag1} << '\t' << int{access.flag2} << '\t'
                  << int{access.flag3} << '\t' << access.endLetter << '\n';
    }
}

std::string EffectFields(const q8x::InstructionEffect& effect, const char* separator)
{
    return std::to_string(effect.kind) + separator + std::to_string(effect.condition) + separator +
           std::to_string(effect.cycles) + separator + Hex(effect.target) + separator +
           std::to_string(effect.unitNumber);
}

// Each word alone: extension words cleared, at program address 0.
void Classify(q8x::OpcodeTable& table)
{
    ForEachInputLine([&table](std::size_t line, const std::vector<std::string>& fields) {
        if (fields.size() != 1) {
            throw InputError(line, "one word a line");
        }
        const uint32_t word = ParseWord(line, fields[0]);
        const q8x::WordClass found = table.ClassifyWord(word);
        std::cout << HexWord(word) << '\t';
        if (found.kind == q8x::WordClass::Kind::Invalid) {
            std::cout << "invalid\n";
            return;
        }
        if (found.kind == q8x::WordClass::Kind::Found) {
            std::cout << found.position << '\t' << found.key << '\t'
                      << table.FindDescriptor(found.position, found.key)->second.variantName;
        } else {
            std::cout << "-\t-\t-";
        }
        table.ClearExtensionWords();
        q8x::InstructionEffect effect;
        table.DecodeInstruction(word, effect, 0);
        std::cout << '\t' << EffectFields(effect, "\t") << '\n';
    });
}

// The packet's fields after `label`.
void PrintPacket(const char* label, const q8x::ExecutePacket& packet)
{
    std::cout << label << '\t' << Hex(packet.startAddress) << '\t' << Hex(packet.endAddress) << '\t'
              << packet.maxCycles << '\t' << Hex(packet.conditionMask) << '\t' << packet.wordCount;
    for (uint32_t i = 0; i < packet.wordCount; ++i) {
        const q8x::InstructionEffect& slot = packet.slots[i];
        std::cout << '\t' << EffectFields(slot, "/") << '/' << Hex(slot.imageAddress);
    }
    std::cout << '\n';
}

// Each line a packet: its address (also its image location), then its words.
void DecodePackets(q8x::OpcodeTable& table)
{
    ForEachInputLine([&table](std::size_t line, const std::vector<std::string>& fields) {
        uint64_t address = 0;
        if (!ParseHex(fields[0], 16, address)) {
            throw InputError(line, "'" + fields[0] + "' is no hexadecimal address");
        }
        if (fields.size() > 1 + q8x::kMaxPacketWords) {
            throw InputError(line, "at most 16 words a packet");
        }
        uint32_t words[q8x::kMaxPacketWords] = {};
        for (std::size_t i = 1; i < fields.size(); ++i) {
            words[i - 1] = ParseWord(line, fields[i]);
        }
        q8x::ExecutePacket packet;
        try {
            table.DecodeExecutePacket(address, address, words, packet);
        } catch (const std::runtime_error& error) {
            std::cout << "error\t" << error.what() << '\n';
            return;
        }
        PrintPacket("ok", packet);
    });
}

// The program bytes of a file at a base address: a read at A succeeds for
// BASE <= A < BASE + size, from image location A - BASE, with up to 64 bytes.
class ImageFile : public q8x::MemoryAccess_t {
public:
    ImageFile(std::vector<uint8_t> bytes, uint64_t base) : bytes_(std::move(bytes)), base_(base) {}

    bool Read(uint64_t address, uint32_t, uint32_t, uint32_t size, uint64_t* imageLocation,
              uint64_t* byteCount, uint8_t* buffer) override
    {
        if (address < base_ || address - base_ >= bytes_.size()) {
            return false;
        }
        const uint64_t offset = address - base_;
        const uint64_t count = std::min<uint64_t>({size, 64, bytes_.size() - offset});
        std::copy_n(bytes_.begin() + offset, count, buffer);
        *imageLocation = offset;
        *byteCount = count;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    uint64_t base_;
};

void FetchPackets(q8x::OpcodeTable& table, ImageFile& image)
{
    ForEachInputLine([&table, &image](std::size_t line, const std::vector<std::string>& fields) {
        uint64_t address = 0;
        if (fields.size() != 1 || !ParseHex(fields[0], 16, address)) {
            throw InputError(line, "one hexadecimal packet address a line");
        }
        q8x::ExecutePacket packet;
        const int32_t result = q8x::FetchExecutePacket(table, &image, 0, 0, address, &packet);
        if (result != q8x::FetchResult::Decoded) {
            std::cout << result << '\n';
            return;
        }
        PrintPacket("0", packet);
    });
}

int Fetch(const std::string& imagePath, const std::string& baseText)
{
    std::ifstream file(imagePath, std::ios::binary);
    uint64_t base = 0;
    if (!file || !ParseHex(baseText, 16, base)) {
        std::cerr << "q8x_opcodes: fetch needs a readable image file and a hexadecimal base address\n";
        return 1;
    }
    ImageFile image(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), base);
    q8x::OpcodeTable table;
    FetchPackets(table, image);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    const int modeArguments = mode == "fetch" ? 4 : 2;
    try {
        if (argc != modeArguments) {
            std::cerr << kUsage;
            return 2;
        }
        if (mode == "rows") {
            ListRows(q8x::OpcodeTable());
        } else if (mode == "access") {
            ListMemoryAccess(q8x::OpcodeTable());
        } else if (mode == "fetch") {
            return Fetch(argv[2], argv[3]);
        } else if (mode == "classify") {
            q8x::OpcodeTable table;
            Classify(table);
        } else if (mode == "packet") {
            q8x::OpcodeTable table;
            DecodePackets(table);
        } else {
            std::cerr << kUsage;
            return 2;
        }
    } catch (const InputError& error) {
        std::cerr << "q8x_opcodes: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
