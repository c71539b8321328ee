/*
 * Reads a program file through a reader library loaded at run time, and answers which function,
 * source line or symbol belongs to an address. The constructor does all the loading: it builds the
 * function ranges, then walks each source file's line table, where OnLineEntry collects the
 * entries and the line numbers whose text is fetched next. Later lookups of functions and lines
 * share small caches under one mutex. StoreInProfile walks the same tables to write files,
 * functions, lines and instruction addresses to a profile database in a single transaction. If
 * loading fails, the tables stay empty.
 */
#include "object_file_info.h"

#include <boost/uuid/detail/sha1.hpp>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "dll_load.h"
#include "profile_db.h"
#include "qx_logsink.h"

namespace {

// Ranges that stand for "no address": start 0 and a high address of all ones.
bool IsPlaceholder(std::uint64_t start, std::uint64_t high, std::uint64_t allOnes)
{
    // The mask decides how wide "all ones" is: a range from 0 to 0xFFFFFFFF is a placeholder under
    // kAllOnes32 but not under kAllOnes64. A function that really starts at 0 and ends at 0x100 is
    // kept under both.
    return start == 0 && (high & allOnes) == allOnes;
}
constexpr std::uint64_t kAllOnes64 = ~std::uint64_t{0};
constexpr std::uint64_t kAllOnes32 = 0xFFFFFFFFu;

// The reader's lock and path are never destroyed: a connection's worker may
// still read them while the process's static objects go at its exit.
std::mutex& ReaderLock()
{
    static auto* const lock = new std::mutex;
    return *lock;
}
std::string& ReaderPath()
{
    static auto* const path = new std::string;
    return *path;
}

// Each line read is cut at this many characters.
constexpr std::size_t kMaxLineLength = 1023;

}  // namespace

class ObjectFileInfo::OBJLoggerContext : public Logging::ILoggerContext {
public:
    virtual const char* Name() const { return "LM_OBJ"; }
    virtual ~OBJLoggerContext() = default;
};

// One section's bytes while a walk uses them: the data object is released
// when another section is taken and at the end.
class ObjectFileInfo::Section {
public:
    explicit Section(const ofs::Cofs_file_info* info) : info_(info) {}
    ~Section() { Release(); }
    // A copy would hold the same data object and release it a second time.
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    // Takes the 1-based section number's bytes when it differs from the
    // current one.
    void Take(std::uint32_t number)
    {
        // Widened to a signed type before the subtraction, so section number 0 gives -1 and not
        // 4294967295. As index_ also starts at -1, taking 0 means holding no section.
        const std::int64_t index = static_cast<std::int64_t>(number) - 1;
        if (index == index_) {
            return;
        }
        Release();
        // Remembered even when the reader returns no data, so Present() stays false and the same
        // number is not asked for again until another section has been taken.
        index_ = index;
        if (index >= 0) {
            data_ = info_->get_section_at(static_cast<std::uint32_t>(index), loadAddress_);
        }
    }
    bool Present() const { return data_ != nullptr; }
    std::uint64_t LoadAddress() const { return loadAddress_; }
    // Bytes() and Size() dereference the data object without a test, so call them only while
    // Present() is true.
    const std::uint8_t* Bytes() const { return data_->get_data_bytes(); }
    std::uint64_t Size() const { return data_->get_data_size(); }
    // The little-endian value of `width` bytes at the address; false when
    // they are not all in the section.
    bool Read(std::uint64_t address, unsigned width, std::uint32_t& value) const
    {
        // The offset is checked against the size before it is subtracted, so the unsigned
        // difference cannot wrap. With a load address of 0x1000 and a size of 6, four bytes at
        // 0x1004 are refused because only two are left.
        if (data_ == nullptr || address < loadAddress_ || address - loadAddress_ > Size() ||
            Size() - (address - loadAddress_) < width) {
            return false;
        }
        const std::uint8_t* const at = Bytes() + (address - loadAddress_);
        value = 0;
        for (unsigned i = 0; i < width; ++i) {
            // The bytes 34 12 give 0x1234. The width may be at most 4, since a fifth byte would be
            // shifted by the full 32 bits of the value.
            value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
        }
        return true;
    }

private:
    void Release()
    {
        if (data_ != nullptr) {
            data_->release();
            data_ = nullptr;
        }
    }

    const ofs::Cofs_file_info* info_;
    ofs::Cofs_data* data_ = nullptr;
    std::uint64_t loadAddress_ = 0;
    std::int64_t index_ = -1;
};

// Takes effect for objects constructed afterwards; an existing one has already loaded its library.
void ObjectFileInfo::SetReaderLibrary(const std::string& path)
{
    const std::lock_guard<std::mutex> hold(ReaderLock());
    ReaderPath() = path;
}

std::string ObjectFileInfo::ReaderLibrary()
{
    const std::lock_guard<std::mutex> hold(ReaderLock());
    return ReaderPath();
}

// Reports failure through errorText and a missing fileInfo rather than an exception. The hash, the
// write time and the names are set before the reader is loaded, so they are there even when the
// reader is not.
ObjectFileInfo::ObjectFileInfo(const std::string& objectPath) : path(objectPath)
{
    fileHash = ComputeFileHash(objectPath);
    struct stat status {};
    if (::stat(objectPath.c_str(), &status) == 0) {
        lastWriteTime = static_cast<std::int64_t>(status.st_mtime);
    }
    const std::size_t slash = objectPath.find_last_of('/');
    fileName = slash == std::string::npos ? objectPath : objectPath.substr(slash + 1);
    // "out/a.elf" gives the folder "out", "/a.elf" gives "/" and a bare "a.elf" gives an empty
    // one.
    folder = slash == std::string::npos ? std::string() : objectPath.substr(0, slash == 0 ? 1 : slash);

    const std::string reader = ReaderLibrary();
    void* const module = reader.empty() ? nullptr : dll_load(reader.c_str());
    const auto create =
        module != nullptr ? reinterpret_cast<CreateObjectFileServer_t>(dll_symbol(module, "CreateObjectFileServer"))
                          : nullptr;
    destroyServer_ = module != nullptr
                         ? reinterpret_cast<DestroyObjectFileServer_t>(dll_symbol(module, "DestroyObjectFileServer"))
                         : nullptr;
    // Both entry points are required before a server is created, because a server without its
    // destroy function could not be given back.
    if (create == nullptr || destroyServer_ == nullptr) {
        errorText = "Unable to load qx_objread library: " + reader;
        return;
    }
    loggerContext_ = std::make_unique<OBJLoggerContext>();
    server_ = create(loggerContext_.get());
    if (server_ == nullptr) {
        errorText = "Unable to load qx_objread library: " + reader;
        return;
    }
    server_->do_optional_host_enhancements();
    fileInfo = server_->read_object_file(objectPath.c_str());
    if (fileInfo == nullptr) {
        const char* const message = server_->get_ofs_error_msg();
        errorText = message != nullptr ? message : "";
        return;
    }
    BuildFunctionRanges();
    ReadLineTables();
}

ObjectFileInfo::~ObjectFileInfo()
{
    // The destructor's body runs before the members are destroyed, so the logger context handed to
    // the server outlives it. A server exists only if destroyServer_ was found, so the pointer
    // needs no test here.
    if (server_ != nullptr) {
        destroyServer_(server_);
    }
}

// Gives the SHA-1 as 40 lower-case hex digits, or an empty string when the file cannot be opened.
// As line ends are normalised first, the result can differ from a hash of the raw bytes.
std::string ObjectFileInfo::ComputeFileHash(const std::string& filePath)
{
    std::FILE* const file = std::fopen(filePath.c_str(), "rb");
    if (file == nullptr) {
        return std::string();
    }
    // Text mode as the platform's C library reads it: CR LF is one LF and
    // 0x1A ends the file. A CR at the end of a chunk waits for the next one.
    boost::uuids::detail::sha1 sha1;
    unsigned char in[1024];
    unsigned char out[sizeof in];
    bool pendingCr = false;
    bool ended = false;
    while (!ended) {
        std::size_t count = std::fread(in, 1, sizeof in, file);
        if (count == 0) {
            break;
        }
        // Cutting the count here keeps the 0x1A and whatever follows it out of the hash; the loop
        // then ends after this chunk.
        const void* const end = std::memchr(in, 0x1A, count);
        if (end != nullptr) {
            count = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - in);
            ended = true;
        }
        if (!pendingCr && std::memchr(in, '\r', count) == nullptr) {
            sha1.process_bytes(in, count);
            continue;
        }
        std::size_t produced = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char byte = in[i];
            if (pendingCr) {
                pendingCr = false;
                if (byte != '\n') {
                    out[produced++] = '\r';
                }
            }
            if (byte == '\r') {
                pendingCr = true;
                continue;
            }
            out[produced++] = byte;
        }
        sha1.process_bytes(out, produced);
    }
    // A CR that is the last byte, or stands right before the 0x1A, never meets an LF and so counts
    // as itself.
    if (pendingCr) {
        const unsigned char cr = '\r';
        sha1.process_bytes(&cr, 1);
    }
    std::fclose(file);
    boost::uuids::detail::sha1::digest_type digest;
    sha1.get_digest(digest);
    // Relies on digest_type holding five 32-bit words. Each gives eight digits, and its closing
    // null is overwritten by the next word's first digit, so only the last null remains, in
    // text[40].
    char text[41];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(digest[i]));
    }
    return std::string(text, 40);
}

// Passes each range of the function as a low address and an exclusive high address; a function may
// have several. The visitor cannot stop the walk, and fileInfo must not be null.
template <typename Visit>
void ObjectFileInfo::ForEachRange(std::uint64_t function, const Visit& visit) const
{
    const std::uint32_t count = fileInfo->get_range_count(function);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ofs::Cofs_location* const range = fileInfo->get_range_at(function, i);
        if (range != nullptr) {
            visit(range->get_loc_low_pc(), range->get_loc_high_pc());
        }
    }
}

void ObjectFileInfo::BuildFunctionRanges()
{
    // Entry 0 stands for "no function", which is the index FindFunction gives on a miss. Real
    // functions therefore start at 1.
    functionList.push_back({"n/a", "n/a", "n/a", 0, 0});
    std::uint32_t counter = 1;
    const std::uint32_t count = fileInfo->get_function_count();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t handle = fileInfo->get_function_at(i);
        const char* file = nullptr;
        const char* sourceFolder = nullptr;
        if (!fileInfo->get_function_source(handle, &sourceFolder, &file)) {
            continue;
        }
        const char* const name = fileInfo->get_function_name(handle);
        // The counter advances only for functions that are kept, so a record's index stays equal
        // to its position in functionList.
        FunctionRecord record{name != nullptr ? name : "", file != nullptr ? file : "",
                              sourceFolder != nullptr ? sourceFolder : "", handle, counter++};
        ForEachRange(handle, [&](std::uint64_t low, std::uint64_t high) {
            if (!IsPlaceholder(low, high, kAllOnes64)) {
                functionRanges_.emplace(AddressRange{low, high - 1}, record);
            }
        });
        // The move has to come after the ranges are stored, since each of them takes its own copy
        // of the record.
        functionList.push_back(std::move(record));
    }
}

// The caller must hold cacheLock_, because a hit rewrites lastHit_. Neighbouring addresses often
// fall in the same function, and the remembered range then saves the search.
const ObjectFileInfo::FunctionRecord* ObjectFileInfo::LookupLocked(std::uint64_t address)
{
    if (lastHit_ != nullptr && lastHit_->first.start <= address && address <= lastHit_->first.end) {
        return &lastHit_->second;
    }
    // Depends on ranges being ordered by their end: the search gives the first range that does not
    // end before the address, and the start then has to be checked. With ranges 0x100-0x11F and
    // 0x140-0x15F, address 0x130 finds the second, whose start lies above it, so there is no
    // function.
    const auto found = functionRanges_.lower_bound(AddressRange{0, address});
    if (found == functionRanges_.end() || found->first.start > address) {
        return nullptr;
    }
    lastHit_ = &*found;
    return &found->second;
}

// The pointer is used after the lock is gone. It points into functionRanges_, which is filled
// during construction, so it stays good as long as this object lives.
const ObjectFileInfo::FunctionRecord* ObjectFileInfo::LookupFunction(std::uint64_t address)
{
    const std::lock_guard<std::mutex> hold(cacheLock_);
    return LookupLocked(address);
}

bool ObjectFileInfo::FindFunction(std::uint64_t address, std::uint32_t& index)
{
    const FunctionRecord* const record = LookupFunction(address);
    index = record != nullptr ? record->index : 0;
    return record != nullptr;
}

void ObjectFileInfo::ReadLineTables()
{
    const std::uint32_t count = fileInfo->get_source_file_count();
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* first = nullptr;
        const char* second = nullptr;
        if (!fileInfo->get_source_file(i, &first, &second)) {
            continue;
        }
        // OnLineEntry files what it receives under this index, so it has to be set before the
        // walk. The line set is cleared as well, or the previous file's line numbers would be
        // looked up in this one.
        currentFileIndex_ = i;
        fileFunctions_.emplace(i, std::vector<std::uint64_t>());
        linesToRead_.clear();
        fileInfo->walk_line_table(i, *this);
        ReadSourceLines(i, first != nullptr ? first : "", second != nullptr ? second : "");
    }
    linesToRead_.clear();
}

void ObjectFileInfo::OnLineEntry(std::uint32_t line, std::uint32_t second, std::uint64_t start,
                                 std::uint64_t endExclusive)
{
    // An entry whose start lies in no function is dropped entirely, so GetSourceLine finds nothing
    // through it either.
    const std::int64_t function = fileInfo->get_function_of_address(start);
    if (function == -1) {
        return;
    }
    const std::uint64_t handle = fileInfo->get_function_handle_at(function);
    // A function is listed under the file whose walk meets it first and only there, so the profile
    // stores it once even if other files add lines to it.
    auto lines = functionLines_.find(handle);
    if (lines == functionLines_.end()) {
        lines = functionLines_.emplace(handle, std::multimap<std::uint32_t, LineEntry>()).first;
        fileFunctions_[currentFileIndex_].push_back(handle);
    }
    // One line may own several address ranges, hence the multimap. The end is stored inclusive, so
    // 0x100 to 0x108 becomes 0x100-0x107; StoreFunctions adds the one back.
    lines->second.emplace(line, LineEntry{second, start, endExclusive - 1});
    lineRanges_.emplace(AddressRange{start, endExclusive - 1}, LineRange{currentFileIndex_, line, nullptr});
    linesToRead_.insert(line);
}

void ObjectFileInfo::ReadSourceLines(std::uint32_t fileIndex, const std::string& first, const std::string& second)
{
    // Opened in binary mode, so the CR of a CR LF line end is still in the text and is removed
    // below. If the file cannot be opened, its lines keep their numbers and have no text.
    std::ifstream source(first + "/" + second, std::ios::binary);
    if (!source) {
        return;
    }
    std::uint32_t position = 1;
    std::string text;
    for (const std::uint32_t wanted : linesToRead_) {
        if (wanted < position) {
            source.clear();
            source.seekg(0);
            position = 1;
        }
        bool ended = false;
        while (position <= wanted) {
            if (!std::getline(source, text)) {
                ended = true;
                break;
            }
            if (position == wanted) {
                if (!text.empty() && text.back() == '\r') {
                    text.pop_back();
                }
                if (text.size() > kMaxLineLength) {
                    text.resize(kMaxLineLength);
                }
                sourceTexts_[{fileIndex, wanted}] = text;
            }
            ++position;
        }
        if (ended) {
            return;
        }
    }
}

// Either output pointer may be null. On false neither is written, and the miss is not cached, so
// the same address is searched again next time.
bool ObjectFileInfo::GetSourceLine(std::uint64_t address, std::uint32_t* line, std::string* text)
{
    const std::lock_guard<std::mutex> hold(cacheLock_);
    LineRecord* record = nullptr;
    const auto cached = addressCache_.find(address);
    if (cached != addressCache_.end()) {
        record = cached->second;
    } else {
        const auto found = lineRanges_.lower_bound(AddressRange{0, address});
        if (found == lineRanges_.end() || found->first.start > address) {
            return false;
        }
        LineRange& range = found->second;
        // The record is made on the first hit of a range and then shared by every address in it.
        // The ranges and the address cache keep pointers to it, so lineRecords_ must be a
        // container whose push_back leaves existing elements in place.
        if (range.record == nullptr) {
            const auto stored = sourceTexts_.find({range.fileIndex, range.line});
            lineRecords_.push_back({range.line, stored != sourceTexts_.end() ? stored->second : std::string()});
            range.record = &lineRecords_.back();
        }
        record = range.record;
        addressCache_.emplace(address, record);
    }
    if (line != nullptr) {
        *line = record->line;
    }
    if (text != nullptr) {
        *text = record->text;
    }
    return true;
}

// Null means that there is no program file or no symbol for the address; a symbol without a name
// gives an empty string instead.
const char* ObjectFileInfo::GetSymbolName(std::uint64_t address) const
{
    if (fileInfo == nullptr) {
        return nullptr;
    }
    const std::int64_t index = fileInfo->get_symbol_of_address(address);
    if (index < 0) {
        return nullptr;
    }
    const char* const name = fileInfo->get_symbol_name(fileInfo->get_symbol_at(index));
    return name != nullptr ? name : "";
}

bool ObjectFileInfo::GetSymbolValue(const std::string& name, std::uint64_t& value) const
{
    if (fileInfo == nullptr) {
        return false;
    }
    const std::int64_t index = fileInfo->find_symbol(name.c_str());
    if (index < 0) {
        return false;
    }
    value = fileInfo->get_symbol_value(fileInfo->get_symbol_at(index));
    return true;
}

// Counts words from the address on while bit 0 of a word's first byte is set, which chains the
// next word to it: bits 1, 1, 0 give 3. A word outside the section's bytes is counted and ends the
// packet, so the result is at least 1, also when bytes is null.
std::uint32_t ObjectFileInfo::ExecutePacketLength(std::uint64_t address, std::uint64_t loadAddress,
                                                  const std::uint8_t* bytes, std::uint64_t size)
{
    std::uint32_t words = 0;
    for (std::uint64_t at = address;; at += 4) {
        ++words;
        if (bytes == nullptr || at < loadAddress || at - loadAddress > size || size - (at - loadAddress) < 4) {
            return words;
        }
        const std::uint8_t* const word = bytes + (at - loadAddress);
        if ((word[0] & 1u) == 0) {
            return words;
        }
    }
}

// The core kind is tested first, so any kind but 12 gives 0 even with an empty callback; for kind
// 12 an empty one gives -1.
int ObjectFileInfo::ListExecutePackets(std::uint32_t coreKind, const AddExecutePacket& add)
{
    if (coreKind != 12) {
        return 0;
    }
    if (!add) {
        return -1;
    }
    if (fileInfo == nullptr) {
        return 0;
    }
    // One section object serves all functions, so a run of functions from the same section takes
    // its bytes only once.
    Section section(fileInfo);
    for (const auto& [fileIndex, handles] : fileFunctions_) {
        for (const std::uint64_t function : handles) {
            if (functionLines_.count(function) == 0) {
                continue;
            }
            section.Take(fileInfo->get_section_of_function(function));
            ForEachRange(function, [&](std::uint64_t start, std::uint64_t high) {
                if (IsPlaceholder(start, high, kAllOnes32) || !section.Present()) {
                    return;
                }
                // Reports every word, not just the start of each packet. Three chained words at
                // 0x100 are reported as 0x100 with 3, 0x104 with 2 and 0x108 with 1.
                for (std::uint64_t address = start; address < high; address += 4) {
                    add(address,
                        ExecutePacketLength(address, section.LoadAddress(), section.Bytes(), section.Size()));
                }
            });
        }
    }
    return 0;
}

namespace {

using Addresses = std::vector<std::uint64_t>;

// The instruction walks: each collects the instruction addresses of
// [start, high).
namespace ObjectFileWalks {

template <typename SectionT>
bool Thumb(const SectionT& section, std::uint64_t start, std::uint64_t high, Addresses& addresses)
{
    for (std::uint64_t t = start; t < high;) {
        std::uint32_t halfword = 0;
        // Bit 0 of a Thumb address may mark the mode, so it is masked off for the read but stays
        // in the address that is stored. Where nothing can be read, the walk moves on by one byte
        // until it can.
        if (!section.Read(t & ~std::uint64_t{1}, 2, halfword)) {
            ++t;
            continue;
        }
        addresses.push_back(t);
        // A first halfword from 0xE800 up opens a 32-bit Thumb instruction: 0xBF00 advances by 2,
        // 0xF000 by 4.
        t += halfword < 0xE800 ? 2 : 4;
    }
    return true;
}

template <typename SectionT>
bool FetchPackets(const SectionT& section, std::uint64_t start, std::uint64_t high, Addresses& addresses)
{
    for (std::uint64_t t = start; t < high;) {
        // Packets are 32 bytes long and aligned, and their last word, at offset 28, may be a
        // header. Only a word whose top four bits are 0xE is one; otherwise all eight words are
        // plain 4-byte instructions.
        const std::uint64_t packet = t & ~std::uint64_t{31};
        std::uint32_t header = 0;
        if (!section.Read(packet + 28, 4, header)) {
            ++t;
            continue;
        }
        if (header >> 28 != 0xE) {
            addresses.push_back(t);
            t += 4;
            continue;
        }
        // Word 7 is the header itself and is not listed. Bits 21 to 27 belong to words 0 to 6, and
        // a set bit splits its word into two 2-byte instructions. With header 0xE0200000 in the
        // packet at 0x100, the list is 0x100, 0x102, 0x104, 0x108 and so on up to 0x118.
        const std::uint32_t word = static_cast<std::uint32_t>((t - packet) / 4);
        if (word == 7) {
            t += 4;
            continue;
        }
        addresses.push_back(t);
        t += (header >> (21 + word) & 1u) != 0 ? 2 : 4;
    }
    return true;
}

template <typename SectionT>
bool Fixed(const SectionT& section, std::uint64_t start, std::uint64_t high, Addresses& addresses)
{
    // This walk never reads the bytes, so it has to ask for the section itself. The other two get
    // nothing without one because their reads fail.
    if (!section.Present()) {
        return true;
    }
    for (std::uint64_t t = start; t < high; t += 4) {
        addresses.push_back(t);
    }
    return true;
}

}  // namespace ObjectFileWalks

}  // namespace

// Stops at the first database error and returns -1, leaving the undoing to the caller's rollback.
// A null walk means that each function's own mode picks the walk.
int ObjectFileInfo::StoreFunctions(const ProfileRequest& request, const std::vector<std::uint64_t>& handles,
                                   std::uint64_t fileId, Walk walk, std::uint32_t step, Section& section)
{
    ProfileDB& database = request.database;
    for (const std::uint64_t function : handles) {
        const auto lines = functionLines_.find(function);
        if (lines == functionLines_.end()) {
            continue;
        }
        const char* const name = fileInfo->get_function_name(function);
        std::uint64_t functionId = 0;
        if (database.AddFunction(fileId, name != nullptr ? name : "", functionId) != 0) {
            return -1;
        }
        section.Take(fileInfo->get_section_of_function(function));
        for (const auto& [line, entry] : lines->second) {
            if (database.AddLineNumber(fileId, functionId, line, entry.start, entry.end + 1) != 0) {
                return -1;
            }
        }
        // Kinds 8 to 10 walk Thumb code as Thumb and Arm code by words.
        Walk functionWalk = walk;
        std::uint32_t functionStep = step;
        if (walk == nullptr) {
            const bool thumb = fileInfo->is_thumb(function);
            functionWalk = thumb ? &ObjectFileWalks::Thumb<Section> : &ObjectFileWalks::Fixed<Section>;
            functionStep = thumb ? 2 : 4;
        }
        // ForEachRange cannot be left early, so after an error this flag makes the remaining
        // visits return at once.
        bool failed = false;
        ForEachRange(function, [&](std::uint64_t start, std::uint64_t high) {
            // An empty or reversed range has to go before the reserve, where high - start would
            // wrap to a huge size.
            if (failed || IsPlaceholder(start, high, kAllOnes32) || high <= start) {
                return;
            }
            Addresses addresses;
            addresses.reserve((high - start) / functionStep);
            functionWalk(section, start, high, addresses);
            if (!addresses.empty() &&
                database.AddTempInstructions(addresses.data(), static_cast<std::uint32_t>(addresses.size()),
                                             static_cast<std::uint32_t>(request.executableId)) != 0) {
                failed = true;
            }
        });
        if (failed) {
            return -1;
        }
    }
    return 0;
}

int ObjectFileInfo::StoreInProfile(const ProfileRequest& request)
{
    ProfileDB& database = request.database;
    if (database.Exec("BEGIN TRANSACTION;") != 0) {
        return -1;
    }
    // Null for kinds 8 to 10, whose walk each function's mode chooses.
    Walk walk = nullptr;
    // The smallest instruction size the chosen walk can meet. It only sizes the reserve, as each
    // walk does its own stepping.
    std::uint32_t step = 2;
    bool known = true;
    switch (request.coreKind) {
    case 7:
    case 11:
        walk = &ObjectFileWalks::Thumb<Section>;
        break;
    case 12:
        walk = &ObjectFileWalks::Fixed<Section>;
        step = 4;
        break;
    case 13:
        walk = &ObjectFileWalks::FetchPackets<Section>;
        break;
    case 8:
    case 9:
    case 10:
        break;
    default:
        known = false;
    }
    // Once the transaction has begun, every error leaves through here, so a failed store keeps no
    // partial rows.
    const auto fail = [&database] {
        database.Exec("ROLLBACK TRANSACTION;");
        return -1;
    };
    // An unknown kind is turned away here, inside the transaction, so that it too is rolled back.
    // The UNIQUE clause keeps an address once per executable, even if overlapping ranges deliver
    // it twice.
    if (!known ||
        database.Exec("CREATE TEMP TABLE TempInstructions (address UNSIGNED INTEGER, executable INTEGER, UNIQUE "
                      "(address, executable) ON CONFLICT IGNORE)") != 0) {
        return fail();
    }
    // Without a program file nothing is added here, yet the steps after it still run and the
    // result can be 0.
    if (fileInfo != nullptr) {
        Section section(fileInfo);
        for (const auto& [fileIndex, handles] : fileFunctions_) {
            const char* first = nullptr;
            const char* second = nullptr;
            if (!fileInfo->get_source_file(fileIndex, &first, &second)) {
                continue;
            }
            std::uint64_t fileId = 0;
            // The reader gives the folder first and the name second, while AddFile takes the name
            // first. It has to succeed before StoreFunctions runs, which needs the file id it
            // fills in.
            if (database.AddFile(second != nullptr ? second : "", first != nullptr ? first : "",
                                 request.executableId, fileId) != 0 ||
                StoreFunctions(request, handles, fileId, walk, step, section) != 0) {
                return fail();
            }
        }
    }
    if (database.BuildInstructions() != 0 || database.Exec("COMMIT TRANSACTION;") != 0) {
        return fail();
    }
    return 0;
}
