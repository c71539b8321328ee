// The column side of the table: definitions, added columns and value texts.
// Row filling is in bin_fmtr_rows.cpp and bin_fmtr_samples.cpp.
#include "bin_fmtr_table.h"

#include <algorithm>
#include <cstring>

#include "column_catalogue.h"
#include "decoder_errors.h"
#include "decoder_library_hooks.h"
#include "status_word_texts.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kHierarchicalDecode = "HierarchicalDecode";

std::uint64_t ReadWord(const void* value)
{
    std::uint8_t bytes[8];
    std::memcpy(bytes, value, sizeof(bytes));
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) {
        word = (word << 8) | bytes[i];
    }
    return word;
}

}  // namespace

std::uint32_t ColumnByteSize(std::uint32_t bits)
{
    if (bits <= 8) {
        return 1;
    }
    if (bits <= 16) {
        return 2;
    }
    if (bits <= 32) {
        return 4;
    }
    if (bits <= 64) {
        return 8;
    }
    return (bits + 7) / 8;
}

BinFmtrTable::BinFmtrTable() : statusTexts_(DecoderLibraryStatusTexts()) {}

bool BinFmtrTable::UnitMode() const
{
    return cpu_ != nullptr && IsUnitMode(*cpu_);
}

void BinFmtrTable::Initialize(const CpuInfo* cpu, const DecoderConfiguration* configuration, DecoderIsaInfo* isa,
                              CDataSource* dataSource, int* sampleBytes)
{
    cpu_ = cpu;
    configuration_ = configuration;
    isa_ = isa;
    dataSource_ = dataSource;
    definitions_.clear();
    addedColumns_.clear();
    addedCatalogue_.clear();
    rowSize_ = 0;

    receiverStatusBits_ = 0;
    for (auto& text : receiverStatusTexts_) {
        text.fill('\0');
    }
    if (dataSource_ != nullptr) {
        std::uint32_t unused = 0;
        dataSource_->GetRawDataInfo(&receiverStatusBits_, &unused, receiverStatusTexts_[0].data(),
                                    receiverStatusTexts_[1].data(), receiverStatusTexts_[2].data());
        for (auto& text : receiverStatusTexts_) {
            text.back() = '\0';
        }
    }
    if (sampleBytes != nullptr) {
        *sampleBytes = static_cast<int>(ColumnByteSize(receiverStatusBits_));
    }
    if (cpu_ == nullptr || UnitMode()) {
        return;
    }

    bool hierarchicalDecode = false;
    TracePropertyValue property;
    if (dataSource_ != nullptr && dataSource_->GetProperty(kHierarchicalDecode, property)) {
        hierarchicalDecode = property.number != 0;
    }
    for (const CatalogueColumn& column : FixedCatalogue(*cpu_, receiverStatusBits_, hierarchicalDecode)) {
        DefineColumn(column.inputCode, column.index, column.bitSize, column.text, column.defined, column.needsMask,
                     column.mask);
    }
}

void BinFmtrTable::DefineColumn(std::int32_t inputCode, std::uint32_t columnIndex, std::uint32_t bitSize, bool text,
                                bool defined, bool needsMask, std::uint64_t mask)
{
    ColumnState& state = state_[columnIndex];
    if (defined) {
        definitions_.push_back({inputCode, columnIndex, bitSize, text, needsMask, mask});
        state.byteSize = ColumnByteSize(bitSize);
    }
    state.added = false;
    state.addedAsText = false;
    // The 64th definition is kept, then refused.
    if (definitions_.size() >= kColumnLimit) {
        RaiseDecoderError(kErrorColumnNumber);
    }
}

void BinFmtrTable::AddSourceColumns(CDecodeRouterIF* source)
{
    source_ = source;
    if (source_ == nullptr) {
        return;
    }
    std::uint32_t count = 0;
    source_->GetColumnCount(&count);
    for (std::uint32_t column = 0; column < count; ++column) {
        std::int32_t inputCode = 0;
        std::uint32_t bitSize = 0;
        bool text = false;
        std::string name, shortName, description;
        source_->GetColumnInfo(column, &inputCode, &bitSize, &text, name, shortName, description);
        DefineColumn(inputCode, column, bitSize, text, true, false, 0);
    }
}

void BinFmtrTable::CheckColumn(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= definitions_.size()) {
        RaiseDecoderError(kErrorColumnNumber);
    }
}

void BinFmtrTable::GetColumnCount(int* count) const
{
    *count = static_cast<int>(definitions_.size());
}

void BinFmtrTable::GetColumnInfo(int column, std::int32_t* inputCode, std::uint32_t* bitSize, bool* isText,
                                 std::string& name, std::string& shortName, std::string& description)
{
    CheckColumn(column);
    if (UnitMode()) {
        source_->GetColumnInfo(static_cast<std::uint32_t>(column), inputCode, bitSize, isText, name, shortName,
                               description);
        if (*inputCode == kInputReceiverStatus) {
            receiverStatusColumn_ = column;
        } else if (*inputCode == kInputTraceStatus) {
            traceStatusColumn_ = column;
        }
        return;
    }
    const Definition& definition = definitions_[column];
    *inputCode = definition.inputCode;
    *bitSize = definition.bitSize;
    *isText = definition.text;
    if (definition.inputCode == kInputReceiverStatus) {
        name = receiverStatusTexts_[0].data();
        shortName = receiverStatusTexts_[1].data();
        description = receiverStatusTexts_[2].data();
    } else {
        const CatalogueTexts& texts = CatalogueText(definition.columnIndex);
        name = texts.name;
        shortName = texts.shortName;
        description = texts.description;
    }
}

void BinFmtrTable::GetColumnMask(int column, bool* needsMask, std::uint64_t* mask) const
{
    CheckColumn(column);
    if (UnitMode()) {
        *needsMask = false;
        *mask = 0;
        return;
    }
    *needsMask = definitions_[column].needsMask;
    *mask = definitions_[column].mask;
}

void BinFmtrTable::AddColumn(int column, bool asText)
{
    CheckColumn(column);
    const bool unitMode = UnitMode();
    if (unitMode && source_ != nullptr) {
        source_->AddColumn(static_cast<std::uint32_t>(column), asText);
    }
    const std::uint32_t index = unitMode ? static_cast<std::uint32_t>(column) : definitions_[column].columnIndex;
    ColumnState& state = state_[index];
    if (state.added) {
        return;
    }
    state.added = true;
    state.addedAsText = asText;
    state.validBit = static_cast<std::uint32_t>(addedColumns_.size());
    state.cellOffset = rowSize_;
    rowSize_ += asText ? kTextCellBytes : state.byteSize;
    addedColumns_.push_back(column);
    if (!unitMode) {
        addedCatalogue_.push_back(index);
    }
}

void BinFmtrTable::GetAddedColumnIndexes(int* count, int* columns) const
{
    *count = static_cast<int>(addedColumns_.size());
    if (columns != nullptr) {
        std::copy(addedColumns_.begin(), addedColumns_.end(), columns);
    }
}

std::uint32_t BinFmtrTable::ValueKind(int key) const
{
    if (UnitMode()) {
        if (receiverStatusColumn_ == key) {
            return kReceiverStatus;
        }
        if (traceStatusColumn_ == key) {
            return kTraceStatus;
        }
        return kErrorColumn;
    }
    if (key < 0 || static_cast<std::size_t>(key) >= addedCatalogue_.size()) {
        return kErrorColumn;
    }
    return addedCatalogue_[key];
}

std::string BinFmtrTable::AccessTypeText(std::uint32_t accessCode) const
{
    if (isa_ == nullptr) {
        return "";
    }
    char text[kAccessTypeTextBytes] = {};
    std::uint32_t unknown = 0;
    isa_->GetAccessTypeText(accessCode, text, &unknown);
    if (unknown != 0) {
        return "???";
    }
    text[sizeof(text) - 1] = '\0';
    return text;
}

std::string BinFmtrTable::ReceiverStatusText(const void* value) const
{
    if (dataSource_ == nullptr) {
        return "";
    }
    char text[kDataSourceTextBytes] = {};
    dataSource_->GetRawDataText(value, text);
    text[sizeof(text) - 1] = '\0';
    return text;
}

void BinFmtrTable::GetValueText(int key, const void* value, std::string& text) const
{
    const std::uint32_t kind = ValueKind(key);
    if (value == nullptr && kind != kErrorColumn) {
        text.clear();
        return;
    }
    switch (kind) {
    case kWriteType:
        text = AccessTypeText(*static_cast<const std::uint8_t*>(value) + kWriteAccessCode);
        break;
    case kReadType:
        text = AccessTypeText(*static_cast<const std::uint8_t*>(value));
        break;
    case kTraceStatus:
        text = StatusWordText(statusTexts_, ReadWord(value));
        break;
    case kReceiverStatus:
        text = ReceiverStatusText(value);
        break;
    default:
        text = "Column ID out of range";
        break;
    }
}

void BinFmtrTable::GetValueDescription(int key, const void* value, std::string& description) const
{
    description.clear();
    if (value != nullptr && !UnitMode() && ValueKind(key) == kTraceStatus) {
        description = StatusWordDescription(statusTexts_, ReadWord(value));
    }
}

void BinFmtrTable::SetEventBitName(int bit, const std::string& name)
{
    if (bit >= 0 && static_cast<std::size_t>(bit) < eventBitNames_.size()) {
        eventBitNames_[bit] = name;
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
