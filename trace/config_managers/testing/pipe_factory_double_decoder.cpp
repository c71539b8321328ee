// The PipeFactory double's decoders (config_manager_testing/
// pipe_factory_double.h): the decoder of the test's columns and rows, the
// section it saves them in and loads them from, its configuration manager,
// and the controls that script them.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config_manager_testing/pipe_factory_double.h"
#include "cpu_descriptor.h"
#include "device_config_manager.h"
#include "fmtr_in.h"
#include "TdfFile.h"
#include "lumenToolsError.h"
#include "pipe_factory_double_state.h"
#include "sample_manager.h"

namespace {

using namespace PipeFactoryDoubleInternal;

// The file companion a decoder with overlay information hands out.
class DoubleCompanion : public Qx::Kel::Trace::CFileCompanion {
public:
    void SaveToFile(int, const std::string&) override {}
    void LoadFromFile(int, const std::string&) override {}
    bool HasFileData() override { return false; }
    bool IsLoaded() override { return false; }
};

// Shared by the decoders and never deleted, so the pointer from GetOverlayInfo stays valid after
// its decoder is destroyed.
DoubleCompanion& theCompanion = *new DoubleCompanion;

// Writes the lowest byte first: 0x1234 in 2 bytes becomes 34 12. A value too large for the cell
// loses its high bytes, so 300 in 1 byte is stored as 44.
void PutLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        // Shifting a 64-bit value by 64 or more is undefined, so bytes from the ninth on are set
        // to zero instead.
        at[i] = i < 8 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0;  // a cell wider than the value
    }
}

// Rounds up to 1, 2, 4 or 8 bytes, and above 64 bits to whole bytes: 12 bits take 2, 20 take 4, 33
// take 8, 65 take 9. SeekRead uses it for both the row size and the cell offsets, so the two
// agree.
int ByteSize(int bits)
{
    return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : bits <= 64 ? 8 : (bits + 7) / 8;
}

// The section a decoder saves its columns and rows in: a line
// "<name>\t<kind>\t<bits>\t<0|1>" a column, an empty line, then a line a row
// of cells "index=value" between "|", numbers decimal.
constexpr const char* kRowsSection = "PipeFactoryDoubleRows";
// SaveFile and LoadFile share this number, so the version asked for on loading is the one written
// on saving.
constexpr std::uint32_t kRowsVersion = 1;

// The inverse of ParseRowsText. With a number column and a text column, a row of 7 and "go"
// becomes "0=7|1=go". Nothing is escaped, so column names must not hold tabs or line breaks, and
// texts must not hold "|" or line breaks.
std::string RowsText(const std::vector<Column>& columns, const std::vector<Row>& rows)
{
    std::ostringstream text;
    for (const Column& column : columns) {
        text << column.name << '\t' << column.kind << '\t' << column.bits << '\t' << (column.isText ? 1 : 0) << '\n';
    }
    // Ends the column list. It is written even when there are no columns, since the parser takes
    // lines as columns until it meets an empty one.
    text << '\n';
    for (const Row& row : rows) {
        bool first = true;
        // Numbers come first and texts after, not in column order. Each cell carries its index, so
        // the parser does not depend on the order.
        for (const auto& [index, value] : row.numbers) {
            text << (first ? "" : "|") << index << '=' << value;
            first = false;
        }
        for (const auto& [index, value] : row.texts) {
            text << (first ? "" : "|") << index << '=' << value;
            first = false;
        }
        // A row without cells still gets its own empty line, which keeps the row count and the
        // later sample numbers the same after loading.
        text << '\n';
    }
    return text.str();
}

// Throws lumenToolsError on a line it cannot read.
void ParseRowsText(const std::string& text, std::vector<Column>& columns, std::vector<Row>& rows)
{
    std::istringstream lines(text);
    std::string line;
    try {
        // Stops at the first empty line and consumes it, so the loop below starts on the first
        // row.
        while (std::getline(lines, line) && !line.empty()) {
            std::istringstream fields(line);
            Column column;
            std::string kind, bits, isText;
            // The last field is read without a delimiter and takes the rest of the line. A line
            // with fewer than four fields is rejected.
            if (!std::getline(fields, column.name, '\t') || !std::getline(fields, kind, '\t') ||
                !std::getline(fields, bits, '\t') || !std::getline(fields, isText)) {
                throw std::invalid_argument(line);
            }
            column.kind = std::stoi(kind);
            column.bits = std::stoi(bits);
            column.isText = isText == "1";
            columns.push_back(column);
        }
        // Empty lines are not skipped here: each stands for a row without cells.
        while (std::getline(lines, line)) {
            Row row;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '|');) {
                const std::string::size_type equals = cell.find('=');
                const int index = std::stoi(cell.substr(0, equals));
                // Checks the index against the columns read above, before it is used to subscript
                // them. A cell without "=" gets as far as stoi, since substr then yields the whole
                // cell, and is rejected here.
                if (equals == std::string::npos || index < 0 || static_cast<std::size_t>(index) >= columns.size()) {
                    throw std::invalid_argument(cell);
                }
                if (columns[index].isText) {
                    // Splits at the first "=" only, so "1=a=b" gives column 1 the text "a=b".
                    row.texts[index] = cell.substr(equals + 1);
                } else {
                    row.numbers[index] = std::stoull(cell.substr(equals + 1));
                }
            }
            rows.push_back(std::move(row));
        }
    } catch (const std::logic_error& bad) {
        throw Qx::Kel::Lumen::lumenToolsError(std::string("Bad rows section: ") + bad.what(),
                                              Qx::Kel::Lumen::lumenToolsError::Error);
    }
}

// The decoder of the test's columns and rows; reads go on from where the
// previous one stopped, and see the rows appended meanwhile.
class DoubleDecoder : public Qx::Kel::Trace::CFmtrIn {
public:
    void PreprocessTraceData() override {}
    void PreprocessTraceDataGetTimeStampRange(std::uint64_t*, std::uint64_t*) override {}
    void GetNumberOfColumns(int* count) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        *count = static_cast<int>(Columns().size());
    }
    void GetColumnInfo(int column, int* kind, int* bits, bool* isText, std::string& name, std::string& shortName,
                       std::string& description) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        // The checked at() throws std::out_of_range for a bad index; a negative one becomes a huge
        // size_t and is caught the same way.
        const Column& entry = Columns().at(static_cast<std::size_t>(column));
        *kind = entry.kind;
        *bits = entry.bits;
        *isText = entry.isText;
        name = entry.name;
        // The model has a single name per column, so it serves as the short name too, and the
        // description is derived from it: "id" gives "id column".
        shortName = entry.name;
        description = entry.name + " column";
    }
    // Judges by the bit count alone. Text cells in SeekRead take 6 bytes whatever this returns.
    void GetColumnByteSize(unsigned bits, int* bytes) override { *bytes = ByteSize(static_cast<int>(bits)); }
    void AddColumn(int, bool) override {}
    void GetAddedColumnIndexes(int* count, int*) override { *count = 0; }
    // Fills up to samples rows, packed without padding in column order. The caller provides
    // samples times the row size in data, samples times the bitmap size in valid, and samples
    // entries in positions. The offset and position arguments are ignored; apart from a seek to
    // the start, reading goes on from next_.
    void SeekRead(Qx::Kel::Trace::eTraceSeek seek, unsigned, const Qx::Kel::Trace::TracePosition*, unsigned samples,
                  unsigned* returned, std::uint8_t* data, Qx::Kel::Trace::TracePosition* positions,
                  std::uint8_t* valid, std::string& texts) override
    {
        DoubleState& state = State();
        const std::lock_guard<std::recursive_mutex> hold(state.lock);
        // Counted in the shared state, so reads by different decoders add up, and a read that
        // fails counts as well.
        ++state.seekReads;
        if (state.seekReads == state.failSeekRead) {
            // Kind 0 throws a string literal, which handlers for std::exception do not catch;
            // other kinds throw the library's error. Either way next_ and the outputs are still
            // untouched, so the following read returns the rows this one would have.
            if (state.failSeekReadKind == 0) {
                throw "the double's seek-read failed";
            }
            throw Qx::Kel::Lumen::lumenToolsError("SeekRead failed", Qx::Kel::Lumen::lumenToolsError::Error);
        }
        if (seek == Qx::Kel::Trace::eTraceSeekStart) {
            next_ = 0;
        }
        // Text offsets in the cells count from the start of this string, so it must begin empty on
        // each read.
        texts.clear();
        const std::vector<Column>& columns = Columns();
        const std::vector<Row>& rows = Rows();
        std::size_t rowBytes = 0;
        for (const Column& column : columns) {
            // A text cell holds a 4-byte offset and a 2-byte length. Columns of 32 bits, text and
            // 12 bits therefore make rows of 4 + 6 + 2 = 12 bytes.
            rowBytes += column.isText ? 6 : static_cast<std::size_t>(ByteSize(column.bits));
        }
        // One validity bit per column, rounded up to whole bytes: 8 columns need 1 byte, 9 need 2.
        const std::size_t validBytes = (columns.size() + 7) / 8;
        unsigned count = 0;
        // Ends at the requested count or at the last row, whichever comes first. At the end of the
        // data it returns 0 rows without an error, and rows appended later are picked up by the
        // next read.
        for (; count < samples && next_ < rows.size(); ++count, ++next_) {
            const Row& row = rows[next_];
            std::uint8_t* at = data + count * rowBytes;
            std::uint8_t* flags = valid + count * validBytes;
            // Cleared first because a cell without a value is skipped below; it then reads as zero
            // with its validity bit off.
            std::fill(at, at + rowBytes, 0);
            std::fill(flags, flags + validBytes, 0);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const Column& column = columns[c];
                const int index = static_cast<int>(c);
                if (column.isText && row.texts.count(index) != 0) {
                    const std::string& text = row.texts.at(index);
                    // The offset is taken before the text is appended. Reading "ab" and then "cde"
                    // gives offset 0 with length 2, then offset 2 with length 3. The length field
                    // has 16 bits, so a text must stay below 65536 bytes.
                    PutLittleEndian(at, texts.size(), 4);
                    PutLittleEndian(at + 4, text.size(), 2);
                    texts += text;
                    // Column c is bit c % 8 of byte c / 8, lowest bit first: column 9 sets bit 1
                    // of byte 1.
                    flags[c / 8] = static_cast<std::uint8_t>(flags[c / 8] | (1u << (c % 8)));
                } else if (!column.isText && row.numbers.count(index) != 0) {
                    PutLittleEndian(at, row.numbers.at(index), ByteSize(column.bits));
                    flags[c / 8] = static_cast<std::uint8_t>(flags[c / 8] | (1u << (c % 8)));
                }
                // Advances for missing cells too, so the later columns stay at their fixed
                // offsets.
                at += column.isText ? 6 : ByteSize(column.bits);
            }
            positions[count] = Qx::Kel::Trace::TracePosition{};
            // The sample number is the row's index counted from 0 over the whole data, not within
            // this read: after a first read of 10 rows, the next one starts at 10.
            positions[count].sampleNumber = static_cast<std::uint32_t>(next_);
        }
        *returned = count;
    }
    void GetValueTextAndDescription(int, const void*, std::string&, std::string&) override {}
    void GetValueText(int, const void*, std::string&) override {}
    void GetValueDescription(int, const void*, std::string&) override {}
    void ForwardToSampleManager(std::string&) override {}
    void TposCompare(const Qx::Kel::Trace::TracePosition*, const Qx::Kel::Trace::TracePosition*, int* result) override
    {
        *result = 0;
    }
    void DataSourceReset() override {}
    // The columns and rows this decoder reads, as a section of the file.
    void SaveFile(const std::string& fileName, std::uint32_t fileType) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("SaveFile", "SaveFile " + fileName + " " + std::to_string(fileType));
        // Saves what this decoder currently reads, which is the loaded section after a LoadFile
        // and the test's own data otherwise.
        const std::string text = RowsText(Columns(), Rows());
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        TdfFile::AddSection(fileName.c_str(), kRowsSection, kRowsVersion, offset);
        TdfFile::WriteSectionData(fileName.c_str(), kRowsSection, offset, text.data(), 1, text.size(), size);
    }
    // From now on the columns and rows of the file's section.
    void LoadFile(const std::string& fileName, std::uint64_t argument, std::uint32_t fileType) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("LoadFile", "LoadFile " + fileName + " " + std::to_string(argument) + " " + std::to_string(fileType));
        std::uint32_t size = 0;
        TdfFile::GetSectionSize(fileName.c_str(), kRowsSection, kRowsVersion, size);
        std::string text(size, '\0');
        std::uint32_t read = 0;
        TdfFile::ReadSectionData(fileName.c_str(), kRowsSection, kRowsVersion, &text[0], size, read);
        // Trims the buffer to the bytes actually read; leftover zero bytes would otherwise reach
        // the parser as part of the rows.
        text.resize(read);
        // Once this is set, Columns() and Rows() stop looking at the shared state, so later
        // AddColumn or SetRows calls do not reach this decoder. Other decoders are unaffected.
        loaded_ = std::make_unique<Loaded>();
        ParseRowsText(text, loaded_->columns, loaded_->rows);
        // The old position belonged to the previous data, so reading starts over at the first
        // loaded row.
        next_ = 0;
    }
    Qx::Kel::Trace::CFileCompanion* GetOverlayInfo() override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        return State().overlayInfo ? &theCompanion : nullptr;
    }
    void GetProgress(int* progress) override { *progress = -1; }
    void* GetPreprocessedData() override { return nullptr; }
    void GetEventBitNames(std::string& names) override { names.clear(); }
    void ReservedOperation() override {}
    void GetColumnMask(int, bool* needsMask, std::uint64_t* mask) override
    {
        *needsMask = false;
        *mask = 0;
    }

private:
    // Columns and rows are kept together so that a load switches both at once and cell indexes
    // keep matching their columns.
    struct Loaded {
        std::vector<Column> columns;
        std::vector<Row> rows;
    };

    // Under the state's lock.
    const std::vector<Column>& Columns() const { return loaded_ ? loaded_->columns : State().columns; }
    // Follows the same choice as Columns(). The reference may point into the shared state, where
    // another thread could change the vector, so it must not be kept once the lock is released.
    const std::vector<Row>& Rows() const { return loaded_ ? loaded_->rows : State().rows; }

    // Index of the next row to hand out. If the test replaces the rows with fewer than this, reads
    // return nothing until a seek to the start or until enough rows are appended.
    std::size_t next_ = 0;
    std::unique_ptr<Loaded> loaded_;
};

// The decoder's configuration manager: the test's values, the handler kept.
class DoubleConfigManager : public Qx::Kel::Trace::CDeviceConfigManager {
public:
    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents* events) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("SetDeviceConfigEvents", events == nullptr ? "SetDeviceConfigEvents null" : "SetDeviceConfigEvents");
        // Stored after Enter, so a scripted throw leaves the previous handler in place. The
        // manager does not own the handler; null removes it.
        events_ = events;
    }
    bool GetCpuInfo(std::uint32_t*, std::uint32_t*, std::string&) override { return false; }
    bool LoadConfigurationLive() override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("LoadConfigurationLive", "LoadConfigurationLive");
        return true;
    }
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("LoadConfiguration", "LoadConfiguration " + file + " " + std::to_string(kind));
        return true;
    }
    bool SaveConfiguration(const std::string&, std::int32_t) override { return false; }
    bool GetProperty(const std::string& key, TracePropertyValue& value) override
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        Enter("GetProperty", "GetProperty " + key);
        const auto found = State().configValues.find(key);
        // An unscripted key gives false and leaves the caller's value unchanged; the query is in
        // the log either way.
        if (found == State().configValues.end()) {
            return false;
        }
        value.kind = found->second.kind;
        value.text = found->second.text;
        value.number = found->second.number;
        return true;
    }
    bool GetOutFile(const std::string&, std::string&) override { return false; }
    std::string GetLastError() override { return ""; }

    Qx::Kel::Trace::CDeviceConfigEvents* Events() const { return events_; }

private:
    Qx::Kel::Trace::CDeviceConfigEvents* events_ = nullptr;
};

// Ties the manager's lifetime to its decoder: destroying one destroys both.
struct DoubleDecoderSet {
    DoubleDecoder decoder;
    DoubleConfigManager manager;
};

// Owns the live decoders, keyed by the pointer the factory handed out. It has no lock of its own;
// the factory's methods hold the state's lock around the functions that use it. Like the state,
// the map is never destroyed.
std::map<Qx::Kel::Trace::CFmtrIn*, std::unique_ptr<DoubleDecoderSet>>& Decoders()
{
    static auto& decoders = *new std::map<Qx::Kel::Trace::CFmtrIn*, std::unique_ptr<DoubleDecoderSet>>;
    return decoders;
}

// Accepts decimal, or hexadecimal after a lower-case "0x": "31" and "0x1F" both give 31. Text that
// does not start with a number makes std::stoull throw.
std::uint64_t ParseNumber(const std::string& text)
{
    return std::stoull(text, nullptr, text.rfind("0x", 0) == 0 ? 16 : 10);
}

}  // namespace

namespace PipeFactoryDoubleInternal {

Qx::Kel::Trace::CFmtrIn* MakeDecoder()
{
    auto set = std::make_unique<DoubleDecoderSet>();
    // Taken before the set is moved into the map. The move transfers the unique_ptr and not the
    // heap object, so the address stays correct as both key and result.
    Qx::Kel::Trace::CFmtrIn* decoder = &set->decoder;
    Decoders()[decoder] = std::move(set);
    return decoder;
}

// The result points into the decoder's set, so it dies with ForgetDecoder. An unregistered decoder
// gives null.
Qx::Kel::Trace::CDeviceConfigManager* ConfigManagerOf(Qx::Kel::Trace::CFmtrIn* decoder)
{
    const auto found = Decoders().find(decoder);
    return found == Decoders().end() ? nullptr : &found->second->manager;
}

// Deletes the decoder together with its manager; erasing an unknown or null key does nothing.
void ForgetDecoder(Qx::Kel::Trace::CFmtrIn* decoder)
{
    Decoders().erase(decoder);
}

}  // namespace PipeFactoryDoubleInternal

// The order of calls sets the column indexes, starting at 0. Add the columns before
// PipeFactoryDouble_SetRows, which needs them to tell texts from numbers.
QX_EXPORT_C void PipeFactoryDouble_AddColumn(const char* name, int kind, int bits, bool isText)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().columns.push_back(Column{name, kind, bits, isText});
}

// Replaces the rows with one per line, cells written "index=value" between "|". For a number
// column and a text column, "0=0x10|1=go" gives 16 and "go". Unlike the saved section, numbers may
// be hexadecimal.
QX_EXPORT_C void PipeFactoryDouble_SetRows(const char* text)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    state.rows.clear();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        Row row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '|');) {
            const std::string::size_type equals = cell.find('=');
            // Cells without "=" are skipped, so an empty line makes a row with no valid cells.
            if (equals == std::string::npos) {
                continue;
            }
            const int index = std::stoi(cell.substr(0, equals));
            const std::string value = cell.substr(equals + 1);
            // A cell is text only if its column is already declared as text. Otherwise the value
            // goes through ParseNumber, which throws on words.
            if (static_cast<std::size_t>(index) < state.columns.size() && state.columns[index].isText) {
                row.texts[index] = value;
            } else {
                row.numbers[index] = ParseNumber(value);
            }
        }
        state.rows.push_back(std::move(row));
    }
}

QX_EXPORT_C void PipeFactoryDouble_AppendRows(std::uint32_t count)
{
    DoubleState& state = State();
    const std::lock_guard<std::recursive_mutex> hold(state.lock);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Read anew for each row, so numbering continues from the rows already present. With 3
        // rows in place, the first new one has r = 3: column 2 gets 3 + 2 = 5, and a text column
        // gets "row 3".
        const std::size_t r = state.rows.size();
        Row row;
        for (std::size_t c = 0; c < state.columns.size(); ++c) {
            if (state.columns[c].isText) {
                row.texts[static_cast<int>(c)] = "row " + std::to_string(r);
            } else {
                row.numbers[static_cast<int>(c)] = r + c;
            }
        }
        state.rows.push_back(std::move(row));
    }
}

// Clears first, so the generated values start again from row 0: row 2, column 1 holds 3. Decoders
// keep their read position.
QX_EXPORT_C void PipeFactoryDouble_GenerateRows(std::uint32_t count)
{
    {
        const std::lock_guard<std::recursive_mutex> hold(State().lock);
        State().rows.clear();
    }
    PipeFactoryDouble_AppendRows(count);
}

// nth counts reads since the last reset, not since this call: after 4 reads, passing 5 fails the
// next one. That single read fails and later ones succeed; 0 turns the failure off.
QX_EXPORT_C void PipeFactoryDouble_FailSeekRead(int nth, int kind)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().failSeekRead = nth;
    State().failSeekReadKind = kind;
}

// Setting a key again replaces its value. Managers look the key up on each GetProperty, so the
// change also reaches those already handed out.
QX_EXPORT_C void PipeFactoryDouble_SetConfigValue(const char* key, std::uint32_t kind, const char* text,
                                                  std::uint32_t number)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().configValues[key] = ConfigValue{kind, text, number};
}

// Affects later lookups; a manager the caller already holds keeps working.
QX_EXPORT_C void PipeFactoryDouble_SetNullConfigManager(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().nullConfigManager = on;
}

QX_EXPORT_C void PipeFactoryDouble_SetOverlayInfo(bool on)
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    State().overlayInfo = on;
}

// Includes the failed reads and those of decoders since destroyed, counted from the last reset.
QX_EXPORT_C int PipeFactoryDouble_SeekReads()
{
    const std::lock_guard<std::recursive_mutex> hold(State().lock);
    return State().seekReads;
}
