// The decoder's output column table: every column the decoder can produce
// (at most 63), which of them the reader added and where each added
// column's cell lies in a row. It turns decoded samples or decode-unit
// output into the rows of the current read and gives the texts of column
// values.
//
// Unit mode (CpuInfo::Decoder_Type 3 or 4): the columns come from a column
// source, the decode router, and rows are parsed from the units' output
// records. Fixed mode (any other type): the table defines the fixed
// catalogue from the CPU info and formats the sample manager's samples.
//
// A read's rows: each row is the added columns' cells in adding order, a
// value column's cell its byte size, a text column's cell 6 bytes (the
// text's 32-bit offset in the read's text buffer, then its 16-bit length);
// one trace position per row; (added columns + 7) / 8 validity bytes per row,
// bit k for the k-th added column.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bin_fmtr.h"
#include "cpu_info.h"
#include "data_source.h"
#include "decode_router.h"
#include "decoder_configuration.h"
#include "decoder_isa_info.h"
#include "status_text_set.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The byte size of a value of `bits` bits: 1, 2, 4 or 8 up to 64 bits, else
// (bits + 7) / 8.
std::uint32_t ColumnByteSize(std::uint32_t bits);

// The value's low `Bytes` bytes (1, 2, 4 or 8) into the cell, least
// significant first, in one store.
template <std::uint32_t Bytes>
void WriteLittleEndian(std::uint8_t* cell, std::uint64_t value)
{
    using Word = std::conditional_t<Bytes == 1, std::uint8_t,
                                    std::conditional_t<Bytes == 2, std::uint16_t,
                                                       std::conditional_t<Bytes == 4, std::uint32_t, std::uint64_t>>>;
    static_assert(sizeof(Word) == Bytes, "cells of 1, 2, 4 or 8 bytes");
    auto word = static_cast<Word>(value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (Bytes == 2) word = __builtin_bswap16(word);
    if constexpr (Bytes == 4) word = __builtin_bswap32(word);
    if constexpr (Bytes == 8) word = __builtin_bswap64(word);
#endif
    std::memcpy(cell, &word, Bytes);
}

// The value's low `bytes` bytes into the cell, least significant first;
// bytes past the eighth are 0.
inline void WriteLittleEndian(std::uint8_t* cell, std::uint64_t value, std::uint32_t bytes)
{
    switch (bytes) {
    case 8:
        WriteLittleEndian<8>(cell, value);
        return;
    case 4:
        WriteLittleEndian<4>(cell, value);
        return;
    case 2:
        WriteLittleEndian<2>(cell, value);
        return;
    case 1:
        WriteLittleEndian<1>(cell, value);
        return;
    default:
        for (std::uint32_t i = 0; i < bytes; ++i) {
            cell[i] = i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0;
        }
    }
}

// Which sample value fills a column's cell, and how (bin_fmtr_samples.cpp).
struct SampleCellRule;

// Where the rows of instruction runs put their cells in a read (a byte
// count of 0: a column the read does not show), and a writer of those rows;
// the table picks the writer for the widths once per read
// (bin_fmtr_samples.cpp).
struct InstructionRowLayout {
    std::uint32_t rowSize = 0;
    std::uint32_t validBytes = 0;
    std::uint32_t addressOffset = 0;
    std::uint32_t addressBytes = 0;
    std::uint64_t addressMask = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataBytes = 0;  // the program data cell's size
    std::uint32_t dataShown = 0;  // the most instruction bytes it shows, at most 8
    bool dataReversed = false;
    std::uint32_t cyclesOffset = 0;
    std::uint32_t cyclesBytes = 0;
    std::uint64_t rowValid = 0;  // the address's and the program data's bits
    std::uint64_t cyclesValid = 0;
};
// Writes the rows of the runs in order, at most `room`; the rows written.
using InstructionRowsWriter = std::uint32_t (*)(const InstructionRowLayout& layout, const InstructionRun* runs,
                                                std::uint32_t runCount, std::uint32_t room, std::uint8_t* cells,
                                                std::uint8_t* valid, TracePosition* positions);
// The writer for the layout (bin_fmtr_runs.cpp): of fixed widths for the
// layouts of instruction trace, else of any widths.
InstructionRowsWriter InstructionRowsWriterFor(const InstructionRowLayout& layout);
// Up to 8 bytes of an instruction, held in a word with the first byte in the
// low byte, as a program data cell of `cellBytes` shows them: at most
// `shown` of them, reversed for a CPU whose rows show them so.
inline void StoreProgramWord(std::uint8_t* cell, std::uint64_t word, std::uint32_t length, std::uint32_t cellBytes,
                             std::uint32_t shown, bool reversed)
{
    length = std::min(length, shown);
    if (length < 8) {
        word &= (std::uint64_t{1} << (8 * length)) - 1;
    }
    if (reversed && length != 0) {
        word = __builtin_bswap64(word) >> (64 - 8 * length);
    }
    if (cellBytes > 8) {
        std::memset(cell + 8, 0, cellBytes - 8);
    }
    WriteLittleEndian(cell, word, std::min(cellBytes, std::uint32_t{8}));
}

class BinFmtrTable;

// One added column's cell as the rows of samples fill it, planned once per
// read (bin_fmtr_samples.cpp): its writer stores the cell from a sample that
// carries the column's value and gives the cell's validity bit, or 0 when it
// stored nothing.
struct SampleCellPlan;
using SampleCellWriter = std::uint64_t (*)(const BinFmtrTable& table, const SampleCellPlan& cell, std::uint8_t* row,
                                           const SampleRecord& sample);
struct SampleCellPlan {
    const SampleCellRule* rule = nullptr;
    SampleCellWriter write = nullptr;
    std::uint32_t present = 0;  // the sample value the cell shows
    bool asText = false;
    std::uint32_t offset = 0;  // in the row
    std::uint32_t bytes = 0;   // of a value the cell stores
    std::uint32_t fieldOffset = 0;  // of the sample's word
    std::uint64_t mask = 0;         // what of the word the cell shows
    std::uint64_t validBit = 0;
};

// The same cell as the rows of packed samples fill it (bin_fmtr_samples.cpp):
// most cells are one word of the packed line or of the wide values, masked
// (program data by its length too) and stored at the cell's width; the
// others are filled as from the sample whole, by the cell they stand for.
struct PackedCellPlan {
    std::uint32_t bytes = 0;   // of the cell: 1, 2, 4 or 8; 0: from the sample whole
    bool wide = false;         // the word lies in the wide values, else in the line
    bool programData = false;  // masked by the program data's length
    std::uint32_t present = 0;
    std::uint32_t offset = 0;       // in the row
    std::uint32_t fieldOffset = 0;  // of the word
    std::uint64_t mask = 0;
    std::uint64_t validBit = 0;
    const SampleCellPlan* whole = nullptr;  // the cell it stands for, in the plan of whole samples
};

class BinFmtrTable final : public CBinFmtr {
public:
    // A table holds at most 63 columns: the 64th definition raises error 7.
    static constexpr std::uint32_t kColumnLimit = 64;
    static constexpr std::uint32_t kTextCellBytes = 6;
    static constexpr std::uint32_t kLongestCellText = 0xFFFF;
    // What each read reserves in its text buffer, halved after each failure.
    static constexpr std::uint32_t kTextReserveBytes = 0x4000000;
    static constexpr int kTextReserveAttempts = 9;
    // Added to a write's access type for the ISA information's text.
    static constexpr std::uint32_t kWriteAccessCode = 0x100;

    // The texts of trace status words are the decoder library's.
    BinFmtrTable();
    BinFmtrTable(const BinFmtrTable&) = delete;
    BinFmtrTable& operator=(const BinFmtrTable&) = delete;
    ~BinFmtrTable() = default;

    // Keeps the pointers (not owned; the ISA info may be null), reads the
    // data source's receiver-status column and, in fixed mode, defines the
    // catalogue. *sampleBytes = the byte size of the receiver-status width.
    void Initialize(const CpuInfo* cpu, const DecoderConfiguration* configuration, DecoderIsaInfo* isa,
                    CDataSource* dataSource, int* sampleBytes);
    // Defines one column per column of the source (not owned), numbered as
    // the source numbers them.
    void AddSourceColumns(CDecodeRouterIF* source);

    void GetColumnCount(int* count) const;
    // Error 7 for a column beyond the count. Unit mode asks the source and
    // remembers the receiver-status (input 79) and trace-status (80)
    // columns.
    void GetColumnInfo(int column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                       std::string& name, std::string& shortName, std::string& description);
    void GetColumnMask(int column, bool* needsMask, std::uint64_t* mask) const;
    // Error 7 for a column beyond the count. Adding a column again changes
    // nothing; in unit mode the source hears of every call.
    void AddColumn(int column, bool asText);
    // The added count and, when columns is not null, the added columns in
    // adding order.
    void GetAddedColumnIndexes(int* count, int* columns) const;

    // The text of one value. In unit mode the key is a column number, in
    // fixed mode a position in the adding order; `value` points at the
    // cell's content.
    void GetValueText(int key, const void* value, std::string& text) const;
    // Fixed mode, trace status only: the long status text; else empty.
    void GetValueDescription(int key, const void* value, std::string& description) const;
    // Names of event bits 0 to 3; other bits are ignored.
    void SetEventBitName(int bit, const std::string& name);

    // Binds the caller's buffers for a read of `rows` rows: forward, none
    // filled, the text buffer emptied and its room reserved.
    void BeginRead(std::uint32_t rows, std::uint8_t* data, TracePosition* positions, std::uint8_t* valid,
                   std::string* text);
    // Rows of the read: forward the filled rows, backward the rows from the
    // first filled one to the end.
    void GetSampleCount(int* count) const;
    // Reserves `bytes` more in the read's text buffer; a buffer whose
    // capacity already suffices is left alone. After each failure the
    // request is halved; the ninth failure raises error 5.
    void GrowTextBuffer(std::uint32_t bytes);

    std::uint32_t RowSize() const { return rowSize_; }
    std::uint32_t ValidBytesPerRow() const { return validBytes_; }

    void FormatUnitOutput(std::uint32_t bytesToBufferEnd, TracePosition* position, const std::uint8_t* stream,
                          std::uint32_t* consumed, std::uint32_t* rowsDone, bool* full) override;
    void FormatSamples(std::uint32_t count, const SampleRecord* samples, std::uint32_t* taken) override;
    void FormatSamplesBackward(std::uint32_t startRow, std::uint32_t count, const SampleRecord* samples,
                               std::uint32_t* taken) override;
    // Forward reads only, as FormatSamples.
    void FormatPackedSamples(std::uint32_t count, const PackedSampleRecord* samples, const SampleWideValues* wide,
                             std::uint32_t* taken) override;
    void GetPositionRange(TracePosition* first, TracePosition* last) override;
    // Forward reads only, as FormatSamples.
    void FormatInstructionRuns(std::uint32_t runCount, const InstructionRun* runs, std::uint32_t* taken) override;

private:
    struct Definition {
        std::int32_t inputCode = 0;
        std::uint32_t columnIndex = 0;  // fixed mode: catalogue index; unit mode: the column number
        std::uint32_t bitSize = 0;
        bool text = false;
        bool needsMask = false;
        std::uint64_t mask = 0;
    };

    // By column index.
    struct ColumnState {
        bool added = false;
        bool addedAsText = false;
        std::uint32_t byteSize = 0;
        std::uint32_t validBit = 0;  // position among the added columns
        std::uint32_t cellOffset = 0;
    };

    bool UnitMode() const;
    void DefineColumn(std::int32_t inputCode, std::uint32_t columnIndex, std::uint32_t bitSize, bool text,
                      bool defined, bool needsMask, std::uint64_t mask);
    void CheckColumn(int column) const;
    // The catalogue index whose texts a value key takes.
    std::uint32_t ValueKind(int key) const;
    std::string ReceiverStatusText(const void* value) const;
    std::string AccessTypeText(std::uint32_t accessCode) const;

    // Row filling.
    std::uint8_t* Cell(std::uint32_t row, std::uint32_t columnIndex) const;
    void ClearValid(std::uint32_t row) const;
    void MarkValid(std::uint32_t row, std::uint32_t columnIndex, bool valid) const;
    // Appends the text to the text buffer and points the cell at it; false,
    // with nothing stored, for a text longer than a cell's length holds.
    bool StoreText(std::uint8_t* cell, const char* text, std::size_t length) const;
    bool StoreText(std::uint8_t* cell, const std::string& text) const
    {
        return StoreText(cell, text.data(), text.size());
    }
    bool Added(std::uint32_t columnIndex) const { return state_[columnIndex].added; }

    // Fixed mode: the added columns' cells, planned once per read
    // (bin_fmtr_samples.cpp), so that a row is a few stores and one write
    // of its validity bits.
    void PlanCells();
    SampleCellWriter WriterFor(const SampleCellPlan& cell) const;
    // The cell by its rule's kind, for the cells no fixed-width writer takes.
    static std::uint64_t WriteRuleCell(const BinFmtrTable& table, const SampleCellPlan& cell, std::uint8_t* row,
                                       const SampleRecord& sample);
    // Program data of at most 8 bytes, in program order, in a cell of
    // CellBytes (1, 2, 4 or 8).
    template <std::uint32_t CellBytes>
    static std::uint64_t WriteProgramWordCell(const BinFmtrTable& table, const SampleCellPlan& cell,
                                              std::uint8_t* row, const SampleRecord& sample);
    void FormatSampleRows(std::uint32_t firstRow, std::uint32_t count, const SampleRecord* samples,
                          std::uint32_t* taken);
    // The cell of a packed sample for the cell of a whole one.
    PackedCellPlan PackedCellFor(const SampleCellPlan& cell) const;
    // The rows of packed samples, as many as given, from the first free row
    // on; validity bits in ValidBytes (1, or kAnyValidBytes for the read's).
    static constexpr std::uint32_t kAnyValidBytes = 0;
    template <std::uint32_t ValidBytes>
    void FormatPackedRows(std::uint32_t rows, const PackedSampleRecord* samples, const SampleWideValues* wide);
    // The cells from `cell` to `end` that take the sample whole, of a row
    // that needs one of them; their validity bits. Off the rows' loop, which
    // keeps its registers.
    [[gnu::noinline]] std::uint64_t StoreWholeCells(const PackedCellPlan* cell, const PackedCellPlan* end,
                                                    const PackedSampleRecord& sample, const SampleWideValues& wide,
                                                    std::uint8_t* row);
    // Grows the read's text buffer when it has less room left than a
    // sample's texts may take.
    void EnsureTextRoom();
    // Program data in its cell of `cellBytes`: the first `length` bytes, as
    // many as the CPU and the cell show, reversed for a CPU that stores them
    // so; a cell narrower than the column (a text cell) keeps the first
    // `cellBytes` of what the column's cell would.
    void StoreProgramData(std::uint8_t* cell, std::uint32_t cellBytes, const std::uint8_t* bytes,
                          std::uint32_t length) const;
    // The names of the set event bits 0 to 3, in bit order, joined by "&".
    std::string EventNames(std::uint8_t events) const;

    const StatusTextSet& statusTexts_;
    const CpuInfo* cpu_ = nullptr;
    const DecoderConfiguration* configuration_ = nullptr;
    DecoderIsaInfo* isa_ = nullptr;
    CDataSource* dataSource_ = nullptr;
    CDecodeRouterIF* source_ = nullptr;

    std::vector<Definition> definitions_;
    std::array<ColumnState, kColumnLimit> state_{};
    std::vector<int> addedColumns_;
    std::vector<std::uint32_t> addedCatalogue_;  // fixed mode: catalogue index of each added column
    std::uint32_t rowSize_ = 0;
    std::optional<int> receiverStatusColumn_;
    std::optional<int> traceStatusColumn_;

    // The data source's receiver-status column: width and three texts.
    std::uint32_t receiverStatusBits_ = 0;
    std::array<std::array<char, kDataSourceTextBytes>, 3> receiverStatusTexts_{};
    std::array<std::string, 4> eventBitNames_{"1", "2", "3", "4"};

    // The current read.
    std::uint8_t* data_ = nullptr;
    TracePosition* positions_ = nullptr;
    std::uint8_t* valid_ = nullptr;
    std::string* text_ = nullptr;
    std::uint32_t requestedRows_ = 0;
    std::uint32_t filledRows_ = 0;  // backward: the first filled row
    bool backward_ = false;
    std::uint32_t validBytes_ = 0;
    std::size_t textReserved_ = 0;

    // The plan of the current read (fixed mode).
    std::vector<SampleCellPlan> plan_;
    // The cells of packed samples: those of 8, 4, 2 and 1 bytes, each width
    // ending at its packedEnds_, then those filled from the sample whole, in
    // the order of plan_.
    std::vector<PackedCellPlan> packedPlan_;
    std::array<std::uint32_t, 4> packedEnds_{};
    std::uint32_t packedWholePresent_ = 0;  // the values the cells from the sample whole show
    bool planHasText_ = false;  // a planned cell may store a text
    // What a program data cell keeps of the instruction bytes, by their
    // count (fixed-width writers only).
    std::array<std::uint64_t, kSampleProgramBytes + 1> programDataMasks_{};
    std::uint64_t addressMask_ = 0;
    std::uint32_t programDataBytes_ = 0;  // the program data cell's size
    std::uint32_t programDataShown_ = 0;  // the most bytes of program data a row shows
    InstructionRowLayout runLayout_;
    InstructionRowsWriter runWriter_ = nullptr;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
