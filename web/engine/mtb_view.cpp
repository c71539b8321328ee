// The branch view of a micro trace buffer's trace: the first rows read
// straight off the trace's decoder, each branch row (a "Read Address" or a
// "Write Address") one record, each instruction row ("Program Address",
// "Program Data") listed under the branch before it, resolved against the
// program file and disassembled when the operation has a disassembler.
#include <json/value.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "object_file_info.h"
#include "trace_app.h"
#include "trace_cells.h"
#include "web_disasm.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

// The most rows one call decodes. The number sizes the three buffers and is also the limit handed
// to the decoder, so both uses have to change together.
constexpr std::uint32_t kViewRows = 16384;
constexpr int kSeekStart = 0;
constexpr const char* kUnknownFunction = "n/a";

// Eight digits, zero-padded and in lower case, so 0x1A2B becomes "0000 1a2b" without the space.
std::string Hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

// The decoder columns of the view; -1 for a name no column has.
struct ViewColumns {
    int readAddress = -1;
    int writeAddress = -1;
    int programAddress = -1;
    int programData = -1;
};

class MtbRows {
public:
    // Copies nothing: the operation's column info has to be loaded already, and the two buffers
    // have to outlive this object.
    MtbRows(const WebOperation& operation, const unsigned char* data, const unsigned char* valid)
        : info_(*operation.columnInfo), data_(data), valid_(valid)
    {
    }

    // Whether the column holds a value in the row, and its 32-bit value.
    bool Read(std::uint32_t row, int column, std::uint32_t& value) const
    {
        // The test for a negative column has to come first, because the cast would turn -1 into
        // 4294967295 and look far past the row's validity bytes. A false result leaves the
        // caller's value as it was.
        if (column < 0 || !TraceCells::IsValid(valid_ + std::size_t{row} * info_.ValidBytes(),
                                               static_cast<std::uint32_t>(column))) {
            return false;
        }
        const auto c = static_cast<std::uint32_t>(column);
        const int size = info_.byteSizes[c];
        std::uint64_t number = 0;
        // The row picks a block of RowBytes() bytes and the column's offset a place in it. A
        // column wider than four bytes gives only its first four; a narrower one is read at its
        // own size.
        TraceCells::ReadNumber(data_ + std::size_t{row} * info_.RowBytes() + info_.offsets[c], size >= 4 ? 4 : size,
                               number);
        value = static_cast<std::uint32_t>(number);
        return true;
    }

private:
    const ColumnInfo& info_;
    const unsigned char* data_;
    const unsigned char* valid_;
};

// "%-10s %s" of the instruction at the address, a jump's operands replaced
// by its target's symbol; "0x%8x" of the opcode when it cannot be decoded.
std::string Disassembled(WebDisasm* disassembler, ObjectFileInfo* objectFile, std::uint32_t opcode,
                         std::uint32_t address)
{
    if (disassembler != nullptr && disassembler->disasmIter != nullptr && disassembler->instruction != nullptr) {
        // Lays the opcode out low byte first, whatever the host's byte order: 0x0000BF00 becomes
        // 00 BF 00 00, so a 16-bit instruction is found in the first two bytes.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(opcode), static_cast<std::uint8_t>(opcode >> 8),
                                       static_cast<std::uint8_t>(opcode >> 16),
                                       static_cast<std::uint8_t>(opcode >> 24)};
        // The decoder advances the code pointer, the size and the address it is given, hence the
        // local copies. The instruction buffer belongs to the disassembler and is overwritten by
        // its next use, so the text is copied out before returning.
        const std::uint8_t* code = bytes;
        std::size_t size = sizeof(bytes);
        std::uint64_t at = address;
        cs_insn* const instruction = disassembler->instruction;
        if (disassembler->disasmIter(disassembler->handle, &code, &size, &at, instruction)) {
            std::string operands = instruction->op_str;
            // Capstone fills in the detail only when that option is on. With a null detail the
            // loop never runs and jump stays false, which is what allows the operand code below to
            // dereference it without another test.
            const cs_detail* const detail = instruction->detail;
            bool jump = false;
            for (std::uint8_t g = 0; detail != nullptr && g < detail->groups_count; ++g) {
                jump = jump || detail->groups[g] == CS_GRP_JUMP;
            }
            if (jump && objectFile != nullptr) {
                bool hasTarget = false;
                std::uint64_t target = 0;
                // Capstone keeps the operands of the different architectures in one union, so only
                // the member that matches the open architecture may be read.
                if (disassembler->capstoneArch == CS_ARCH_ARM64) {
                    for (std::uint8_t i = 0; i < detail->arm64.op_count && !hasTarget; ++i) {
                        hasTarget = detail->arm64.operands[i].type == ARM64_OP_IMM;
                        target = static_cast<std::uint64_t>(detail->arm64.operands[i].imm);
                    }
                } else {
                    for (std::uint8_t i = 0; i < detail->arm.op_count && !hasTarget; ++i) {
                        hasTarget = detail->arm.operands[i].type == ARM_OP_IMM;
                        // The immediate is a signed 32-bit number here. Going through uint32_t
                        // keeps an address such as 0x80000000 from being sign-extended to
                        // 0xFFFFFFFF80000000, which would match no symbol.
                        target = static_cast<std::uint32_t>(detail->arm.operands[i].imm);
                    }
                }
                // The target counts only once an immediate operand was found. A jump through a
                // register, such as "bx lr", has none and keeps the operand text Capstone gave it.
                const char* const symbol = hasTarget ? objectFile->GetSymbolName(target) : nullptr;
                if (symbol != nullptr) {
                    operands = symbol;
                }
            }
            char text[256];
            std::snprintf(text, sizeof(text), "%-10s %s", instruction->mnemonic, operands.c_str());
            return text;
        }
    }
    char text[16];
    std::snprintf(text, sizeof(text), "0x%8x", opcode);
    return text;
}

// Writes all three keys in every case: without a program file, or for an address in no known
// function, each one holds "n/a".
void SetFunction(Json::Value& branch, ObjectFileInfo* objectFile, std::uint32_t address)
{
    const ObjectFileInfo::FunctionRecord* const record =
        objectFile != nullptr ? objectFile->LookupFunction(address) : nullptr;
    branch["function"] = record != nullptr ? record->name : kUnknownFunction;
    branch["file"] = record != nullptr ? record->file : kUnknownFunction;
    branch["dir"] = record != nullptr ? record->folder : kUnknownFunction;
}

}  // namespace

// Returns 0, or the code of the step that failed, with count left untouched. On -5 and -6 the
// answer already holds the header, so a caller has to go by the result and not by what the answer
// contains.
int WebLumenTools::ReadMtbTraceData(int handle, std::uint32_t& count, Json::Value& answer)
{
    int result = 0;
    WebOperation* const operation = FindTrace(handle, result);
    if (operation == nullptr) {
        return result;
    }
    // The view reads the decoder from its start: between two reads of a
    // running worker it would move the worker's position.
    if (operation->reading.load()) {
        lastError_ = "Trace data reading in progress";
        return -3;
    }
    const int columns = ReadColumnInfo(*operation);
    if (columns != 0) {
        return columns;
    }
    const ColumnInfo& info = *operation->columnInfo;
    answer["header"] = Json::Value(Json::arrayValue);
    // Names have to match exactly. If two columns share a name, the later one is used.
    ViewColumns named;
    for (std::uint32_t c = 0; c < info.count; ++c) {
        const std::string& name = info.names[c];
        answer["header"].append(name);
        const int index = static_cast<int>(c);
        if (name == "Read Address") {
            named.readAddress = index;
        } else if (name == "Write Address") {
            named.writeAddress = index;
        } else if (name == "Program Address") {
            named.programAddress = index;
        } else if (name == "Program Data") {
            named.programData = index;
        }
    }
    const std::size_t rowBytes = info.RowBytes();
    // The extra byte keeps the size above zero when a row has no bytes, and nothrow turns a failed
    // allocation into a result code instead of an exception. The buffer starts uninitialised, so
    // only rows the decoder reports may be read.
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[kViewRows * rowBytes + 1]);
    if (!data) {
        lastError_ = "Memory allocation error";
        return -5;
    }
    std::unique_ptr<unsigned char[]> valid(new (std::nothrow) unsigned char[kViewRows * info.ValidBytes() + 1]);
    if (!valid) {
        lastError_ = "Memory allocation error";
        return -6;
    }
    std::unique_ptr<Qx::Kel::Trace::TracePosition[]> positions(new (std::nothrow)
                                                                   Qx::Kel::Trace::TracePosition[kViewRows]);
    if (!positions) {
        lastError_ = "Memory allocation error";
        return -6;
    }
    const std::uint32_t rows = info.count == 0 ? 0
                                               : operation->traceApp->DecodeTraceData(
                                                     kSeekStart, 0, Qx::Kel::Trace::TracePosition{}, kViewRows,
                                                     data.get(), valid.get(), positions.get());
    count = rows;
    answer["data"] = Json::Value(Json::arrayValue);
    answer["code"] = Json::Value(Json::arrayValue);
    Json::Value& branches = answer["data"];
    Json::Value& code = answer["code"];
    ObjectFileInfo* const objectFile = operation->objectFile;
    WebDisasm* const disassembler = operation->disassembler.get();
    const MtbRows view(*operation, data.get(), valid.get());
    // The list that instruction rows go to. "data" and "code" run in parallel: code[n] holds the
    // instructions that follow branch n, and list 0 also takes those that come before any branch.
    Json::ArrayIndex current = 0;
    for (std::uint32_t row = 0; row < rows; ++row) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        // Both columns are read before the test, so a row that holds both addresses gives one
        // record with "first" and "last". A missing address leaves its key out, and the function
        // is looked up by the read address when there is one.
        const bool hasFirst = view.Read(row, named.readAddress, first);
        const bool hasLast = view.Read(row, named.writeAddress, last);
        if (hasFirst || hasLast) {
            const Json::ArrayIndex index = branches.size();
            Json::Value branch(Json::objectValue);
            branch["seq"] = index;
            if (hasFirst) {
                branch["first"] = Hex8(first);
            }
            if (hasLast) {
                branch["last"] = Hex8(last);
            }
            SetFunction(branch, objectFile, hasFirst ? first : last);
            branches.append(std::move(branch));
            // Instructions before the first branch keep their place in list
            // 0; every later branch starts a list of its own.
            if (!(index == 0 && code.size() == 1)) {
                code[index] = Json::Value(Json::arrayValue);
            }
            current = index;
            continue;
        }
        Json::Value instruction(Json::objectValue);
        std::uint32_t address = 0;
        const bool hasAddress = view.Read(row, named.programAddress, address);
        std::uint32_t opcode = 0;
        // Without an address the opcode is still decoded, as if it stood at 0. A row without
        // program data gets no "asm" key.
        if (view.Read(row, named.programData, opcode)) {
            instruction["asm"] = Disassembled(disassembler, objectFile, opcode, hasAddress ? address : 0);
        }
        if (hasAddress) {
            instruction["addr"] = Hex8(address);
            std::uint32_t line = 0;
            std::string text;
            // "lno" is a number when a line is known and an empty string otherwise, so a reader of
            // the answer has to accept both. A known line whose source text could not be read
            // still gets its number, with an empty "src".
            if (objectFile != nullptr && objectFile->GetSourceLine(address, &line, &text)) {
                instruction["lno"] = line;
                instruction["src"] = text;
            } else {
                instruction["lno"] = "";
                instruction["src"] = "";
            }
        } else {
            instruction["addr"] = "";
            instruction["lno"] = "";
        }
        // Indexing past the end adds a null element, which append turns into an array. List 0
        // comes into being this way when the trace starts with instructions.
        code[current].append(std::move(instruction));
    }
    return 0;
}
