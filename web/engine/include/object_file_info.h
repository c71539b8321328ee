// One program object file as the engine sees it: read once through the
// object-file reader qx_objread, identified by the SHA-1 of its content, and
// kept in lookup tables of function ranges, line-table entries and the
// source text of the lines those entries name. It also writes the file's
// source files, functions, line numbers and instruction addresses into an
// execution-profile database.
//
// An object is built whole in its constructor and then only read; the
// address cache and the line records that GetSourceLine fills, and the last
// hit of the function look-ups, are guarded by the object's own lock, so
// that several threads may look up at once.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qx_objread.h"

class ProfileDB;

class ObjectFileInfo : public ofs::Cofs_file_info::ISink {
public:
    // The reader library every object is read through: the engine names the
    // installation's file when it loads it, a front without engine the file
    // of its own installation. Before either, nothing can be read.
    static void SetReaderLibrary(const std::string& path);
    static std::string ReaderLibrary();

    // Reads the file; a failure is kept in errorText and leaves the tables
    // empty.
    explicit ObjectFileInfo(const std::string& path);
    ~ObjectFileInfo() override;
    ObjectFileInfo(const ObjectFileInfo&) = delete;
    ObjectFileInfo& operator=(const ObjectFileInfo&) = delete;

    struct FunctionRecord {
        std::string name;
        std::string file;
        std::string folder;
        std::uint64_t handle = 0;
        std::uint32_t index = 0;
    };

    // The function whose range holds the address; false with index 0 when
    // none does.
    bool FindFunction(std::uint64_t address, std::uint32_t& index);
    // The same look-up answering the record; null when none holds it. The
    // record lives as long as the object.
    const FunctionRecord* LookupFunction(std::uint64_t address);
    // The source line of the address and its text ("" when its file could
    // not be read); false when no line-table entry covers it.
    bool GetSourceLine(std::uint64_t address, std::uint32_t* line, std::string* text);
    // The name of the symbol that covers the address, "" for one without
    // name; null when none covers it. Valid as long as the object.
    const char* GetSymbolName(std::uint64_t address) const;
    // The value of the symbol of that name; false when there is none.
    bool GetSymbolValue(const std::string& name, std::uint64_t& value) const;

    // The number of 32-bit words of the execute packet at the address: up to
    // and including the first word whose bit 0 is clear, a word past the
    // bytes counted and ending the count.
    static std::uint32_t ExecutePacketLength(std::uint64_t address, std::uint64_t loadAddress,
                                             const std::uint8_t* bytes, std::uint64_t size);

    using AddExecutePacket = std::function<void(std::uint64_t address, std::uint32_t words)>;
    // For core kind 12 only, every word address of every function with line
    // entries and the length of the execute packet there; 0 at once for
    // another kind, -1 without an add.
    int ListExecutePackets(std::uint32_t coreKind, const AddExecutePacket& add);

    struct ProfileRequest {
        ProfileDB& database;
        std::uint32_t coreKind;
        std::int32_t executableId;
    };
    // Writes the source files, functions, line numbers and instruction
    // addresses in one transaction; -1, rolled back, on any failure or an
    // unknown core kind.
    int StoreInProfile(const ProfileRequest& request);

    // Read by the engine and the trace database.
    std::string fileHash;
    std::int64_t lastWriteTime = 0;
    // Entry 0 is the unknown function.
    std::vector<FunctionRecord> functionList;
    std::string errorText;
    std::string path;
    std::string folder;
    std::string fileName;
    ofs::Cofs_file_info* fileInfo = nullptr;

    // The SHA-1 of the file read in text mode (CR LF as LF, 0x1A ends it),
    // 40 lowercase digits; "" when the file cannot be opened.
    static std::string ComputeFileHash(const std::string& path);

private:
    // [start, end], end inclusive, ordered by end and then start.
    struct AddressRange {
        std::uint64_t start;
        std::uint64_t end;
        bool operator<(const AddressRange& other) const
        {
            return end != other.end ? end < other.end : start < other.start;
        }
    };
    struct LineEntry {
        std::uint32_t second;
        std::uint64_t start;
        std::uint64_t end;
    };
    struct LineRecord {
        std::uint32_t line;
        std::string text;
    };
    struct LineRange {
        std::uint32_t fileIndex;
        std::uint32_t line;
        LineRecord* record;
    };
    // The LM_OBJ context the reader is given.
    class OBJLoggerContext;
    class Section;
    using Walk = bool (*)(const Section&, std::uint64_t start, std::uint64_t high,
                          std::vector<std::uint64_t>& addresses);

    void BuildFunctionRanges();
    void ReadLineTables();
    void OnLineEntry(std::uint32_t line, std::uint32_t second, std::uint64_t start,
                     std::uint64_t endExclusive) override;
    void ReadSourceLines(std::uint32_t fileIndex, const std::string& first, const std::string& second);
    const FunctionRecord* LookupLocked(std::uint64_t address);
    int StoreFunctions(const ProfileRequest& request, const std::vector<std::uint64_t>& handles,
                       std::uint64_t fileId, Walk walk, std::uint32_t step, Section& section);
    template <typename Visit>
    void ForEachRange(std::uint64_t function, const Visit& visit) const;

    std::map<std::uint32_t, std::vector<std::uint64_t>> fileFunctions_;
    std::unordered_map<std::uint64_t, std::multimap<std::uint32_t, LineEntry>> functionLines_;
    std::map<AddressRange, FunctionRecord> functionRanges_;
    std::set<std::uint32_t> linesToRead_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> sourceTexts_;
    std::map<AddressRange, LineRange> lineRanges_;
    std::uint32_t currentFileIndex_ = 0;

    // Guards what look-ups change: the last hit, the address cache and the
    // line records.
    mutable std::mutex cacheLock_;
    const std::pair<const AddressRange, FunctionRecord>* lastHit_ = nullptr;
    std::unordered_map<std::uint64_t, LineRecord*> addressCache_;
    std::list<LineRecord> lineRecords_;

    ofs::Cobject_file_server* server_ = nullptr;
    DestroyObjectFileServer_t destroyServer_ = nullptr;
    std::unique_ptr<OBJLoggerContext> loggerContext_;
};
