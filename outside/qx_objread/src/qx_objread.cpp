// The object-file reader: a program file's debug information is described
// beside it in "<path>.objinfo.json" (README.md), which the reader takes whole
// into tables when the file is read.
#include "qx_objread.h"

#include <json/json.h>

#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Range final : ofs::Cofs_location {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint64_t get_loc_low_pc() const override { return low; }
    std::uint64_t get_loc_high_pc() const override { return high; }
};

struct SourceTexts {
    bool present = false;
    std::string first;
    std::string second;
};

struct Function {
    std::string name;
    bool hasName = false;
    SourceTexts source;
    std::vector<Range> ranges;
    std::uint32_t section = 0;
    bool thumb = false;
};

struct LineEntry {
    std::uint32_t line;
    std::uint32_t second;
    std::uint64_t start;
    std::uint64_t endExclusive;
};

struct SourceFile {
    SourceTexts texts;
    std::vector<LineEntry> lines;
};

struct Symbol {
    std::string name;
    bool hasName = false;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint64_t value = 0;
};

struct Section {
    std::uint64_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// The bytes of a section, copied for the caller.
struct SectionData final : ofs::Cofs_data {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* get_data_bytes() const override { return bytes.data(); }
    std::uint64_t get_data_size() const override { return bytes.size(); }
    void release() override { delete this; }
};

std::uint64_t Number(const Json::Value& value, const char* what)
{
    if (!value.isUInt64()) {
        throw std::runtime_error(std::string(what) + " is not an unsigned 64-bit integer");
    }
    return value.asUInt64();
}

std::uint32_t Number32(const Json::Value& value, const char* what)
{
    const std::uint64_t number = Number(value, what);
    if (number > 0xFFFFFFFFu) {
        throw std::runtime_error(std::string(what) + " does not fit 32 bits");
    }
    return static_cast<std::uint32_t>(number);
}

std::string Text(const Json::Value& value, const char* what)
{
    if (!value.isString()) {
        throw std::runtime_error(std::string(what) + " is not a text");
    }
    return value.asString();
}

const Json::Value& Array(const Json::Value& object, const char* member)
{
    static const Json::Value empty(Json::arrayValue);
    if (!object.isMember(member)) {
        return empty;
    }
    const Json::Value& value = object[member];
    if (!value.isArray()) {
        throw std::runtime_error(std::string("\"") + member + "\" is not an array");
    }
    return value;
}

SourceTexts Texts(const Json::Value& pair, const char* what)
{
    if (!pair.isArray() || pair.size() != 2) {
        throw std::runtime_error(std::string(what) + " is not a pair of texts");
    }
    return {true, Text(pair[0], what), Text(pair[1], what)};
}

std::uint8_t HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return static_cast<std::uint8_t>(digit - '0');
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<std::uint8_t>(digit - 'a' + 10);
    }
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<std::uint8_t>(digit - 'A' + 10);
    }
    throw std::runtime_error("section bytes are not hexadecimal");
}

std::vector<std::uint8_t> HexBytes(const std::string& text)
{
    if (text.size() % 2 != 0) {
        throw std::runtime_error("section bytes have an odd number of digits");
    }
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    }
    return bytes;
}

class FileInfo final : public ofs::Cofs_file_info {
public:
    explicit FileInfo(const Json::Value& root);

    std::uint32_t get_function_count() const override { return static_cast<std::uint32_t>(functions_.size()); }
    std::uint64_t get_function_at(std::uint32_t index) const override
    {
        return index < functions_.size() ? index + 1u : 0u;
    }
    bool get_function_source(std::uint64_t function, const char** first, const char** second) const override
    {
        const Function* const found = FunctionOf(function);
        if (found == nullptr || !found->source.present) {
            return false;
        }
        *first = found->source.first.c_str();
        *second = found->source.second.c_str();
        return true;
    }
    const char* get_function_name(std::uint64_t function) const override
    {
        const Function* const found = FunctionOf(function);
        return found != nullptr && found->hasName ? found->name.c_str() : nullptr;
    }
    std::uint32_t get_range_count(std::uint64_t function) const override
    {
        const Function* const found = FunctionOf(function);
        return found != nullptr ? static_cast<std::uint32_t>(found->ranges.size()) : 0u;
    }
    const ofs::Cofs_location* get_range_at(std::uint64_t function, std::uint32_t index) const override
    {
        const Function* const found = FunctionOf(function);
        return found != nullptr && index < found->ranges.size() ? &found->ranges[index] : nullptr;
    }
    std::int64_t get_function_of_address(std::uint64_t address) const override
    {
        for (std::size_t i = 0; i < functions_.size(); ++i) {
            for (const Range& range : functions_[i].ranges) {
                // [0, all ones) is a discarded function's: it holds no address.
                const bool discarded = range.low == 0 && range.high == ~std::uint64_t{0};
                if (!discarded && address >= range.low && address < range.high) {
                    return static_cast<std::int64_t>(i);
                }
            }
        }
        return -1;
    }
    std::uint64_t get_function_handle_at(std::int64_t index) const override
    {
        return index >= 0 && static_cast<std::uint64_t>(index) < functions_.size()
                   ? static_cast<std::uint64_t>(index) + 1u
                   : 0u;
    }
    std::uint32_t get_section_of_function(std::uint64_t function) const override
    {
        const Function* const found = FunctionOf(function);
        return found != nullptr ? found->section : 0u;
    }
    bool is_thumb(std::uint64_t function) const override
    {
        const Function* const found = FunctionOf(function);
        return found != nullptr && found->thumb;
    }

    std::uint32_t get_source_file_count() const override { return static_cast<std::uint32_t>(files_.size()); }
    bool get_source_file(std::uint32_t index, const char** first, const char** second) const override
    {
        if (index >= files_.size() || !files_[index].texts.present) {
            return false;
        }
        *first = files_[index].texts.first.c_str();
        *second = files_[index].texts.second.c_str();
        return true;
    }
    void walk_line_table(std::uint32_t index, ISink& sink) const override
    {
        if (index >= files_.size()) {
            return;
        }
        sink.OnTableStart();
        for (const LineEntry& entry : files_[index].lines) {
            sink.OnLineEntry(entry.line, entry.second, entry.start, entry.endExclusive);
        }
        sink.OnTableEnd();
    }

    std::int64_t get_symbol_of_address(std::uint64_t address) const override
    {
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            const Symbol& symbol = symbols_[i];
            const bool holds = symbol.size == 0 ? address == symbol.address
                                                : address >= symbol.address && address - symbol.address < symbol.size;
            if (holds) {
                return static_cast<std::int64_t>(i);
            }
        }
        return -1;
    }
    std::int64_t find_symbol(const char* name) const override
    {
        for (std::size_t i = 0; name != nullptr && i < symbols_.size(); ++i) {
            if (symbols_[i].hasName && symbols_[i].name == name) {
                return static_cast<std::int64_t>(i);
            }
        }
        return -1;
    }
    std::uint64_t get_symbol_at(std::int64_t index) const override
    {
        return index >= 0 && static_cast<std::uint64_t>(index) < symbols_.size()
                   ? static_cast<std::uint64_t>(index) + 1u
                   : 0u;
    }
    const char* get_symbol_name(std::uint64_t symbol) const override
    {
        const Symbol* const found = SymbolOf(symbol);
        return found != nullptr && found->hasName ? found->name.c_str() : nullptr;
    }
    std::uint64_t get_symbol_value(std::uint64_t symbol) const override
    {
        const Symbol* const found = SymbolOf(symbol);
        return found != nullptr ? found->value : 0u;
    }

    ofs::Cofs_data* get_section_at(std::uint32_t index, std::uint64_t& loadAddress) const override
    {
        if (index >= sections_.size()) {
            return nullptr;
        }
        auto data = std::make_unique<SectionData>();
        data->bytes = sections_[index].bytes;
        loadAddress = sections_[index].address;
        return data.release();
    }

private:
    const Function* FunctionOf(std::uint64_t handle) const
    {
        return handle >= 1 && handle <= functions_.size() ? &functions_[handle - 1] : nullptr;
    }
    const Symbol* SymbolOf(std::uint64_t handle) const
    {
        return handle >= 1 && handle <= symbols_.size() ? &symbols_[handle - 1] : nullptr;
    }

    std::vector<Function> functions_;
    std::vector<SourceFile> files_;
    std::vector<Symbol> symbols_;
    std::vector<Section> sections_;
};

FileInfo::FileInfo(const Json::Value& root)
{
    if (!root.isObject()) {
        throw std::runtime_error("the description is not an object");
    }
    for (const Json::Value& entry : Array(root, "functions")) {
        Function function;
        if (entry.isMember("name")) {
            function.name = Text(entry["name"], "a function's \"name\"");
            function.hasName = true;
        }
        if (entry.isMember("source")) {
            function.source = Texts(entry["source"], "a function's \"source\"");
        }
        for (const Json::Value& pair : Array(entry, "ranges")) {
            if (!pair.isArray() || pair.size() != 2) {
                throw std::runtime_error("a function's range is not a pair of addresses");
            }
            Range range;
            range.low = Number(pair[0], "a range's start");
            range.high = Number(pair[1], "a range's end");
            function.ranges.push_back(range);
        }
        if (entry.isMember("section")) {
            function.section = Number32(entry["section"], "a function's \"section\"");
        }
        function.thumb = entry.get("thumb", false).asBool();
        functions_.push_back(std::move(function));
    }
    for (const Json::Value& entry : Array(root, "sourceFiles")) {
        SourceFile file;
        if (entry.isMember("texts")) {
            file.texts = Texts(entry["texts"], "a source file's \"texts\"");
        }
        for (const Json::Value& line : Array(entry, "lines")) {
            if (!line.isArray() || line.size() != 4) {
                throw std::runtime_error("a line entry is not four numbers");
            }
            file.lines.push_back({Number32(line[0], "a line number"), Number32(line[1], "a line's second value"),
                                  Number(line[2], "a line's start"), Number(line[3], "a line's end")});
        }
        files_.push_back(std::move(file));
    }
    for (const Json::Value& entry : Array(root, "symbols")) {
        Symbol symbol;
        if (entry.isMember("name")) {
            symbol.name = Text(entry["name"], "a symbol's \"name\"");
            symbol.hasName = true;
        }
        symbol.address = Number(entry["address"], "a symbol's \"address\"");
        symbol.size = entry.isMember("size") ? Number(entry["size"], "a symbol's \"size\"") : 0u;
        symbol.value = entry.isMember("value") ? Number(entry["value"], "a symbol's \"value\"") : 0u;
        symbols_.push_back(std::move(symbol));
    }
    for (const Json::Value& entry : Array(root, "sections")) {
        Section section;
        section.address = Number(entry["address"], "a section's \"address\"");
        section.bytes = HexBytes(Text(entry["bytes"], "a section's \"bytes\""));
        sections_.push_back(std::move(section));
    }
}

class ObjectFileServer final : public ofs::Cobject_file_server {
public:
    void do_optional_host_enhancements() override {}

    ofs::Cofs_file_info* read_object_file(const char* path) override
    {
        const std::string description = std::string(path != nullptr ? path : "") + ".objinfo.json";
        try {
            std::ifstream in(description, std::ios::binary);
            if (!in) {
                throw std::runtime_error("the file cannot be opened");
            }
            Json::CharReaderBuilder builder;
            Json::CharReaderBuilder::strictMode(&builder.settings_);
            Json::Value root;
            std::string errors;
            if (!Json::parseFromStream(builder, in, &root, &errors)) {
                while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) {
                    errors.pop_back();
                }
                throw std::runtime_error(errors);
            }
            files_.push_back(std::make_unique<FileInfo>(root));
            error_.clear();
            return files_.back().get();
        } catch (const std::exception& failure) {
            error_ = "Cannot read object description '" + description + "': " + failure.what();
        }
        return nullptr;
    }

    const char* get_ofs_error_msg() const override { return error_.c_str(); }

private:
    std::vector<std::unique_ptr<FileInfo>> files_;
    std::string error_;
};

}  // namespace

ofs::Cobject_file_server* CreateObjectFileServer(Logging::ILoggerContext*)
{
    return new (std::nothrow) ObjectFileServer();
}

void DestroyObjectFileServer(ofs::Cobject_file_server* server)
{
    delete static_cast<ObjectFileServer*>(server);
}
