// The outside object-file reader: a server made by CreateObjectFileServer
// reads a program object file and answers its functions, address ranges,
// line tables, symbols and sections through Cofs_file_info. Handles of
// functions and symbols are 64-bit numbers from 1; indexes count from 0.
//
// Every class here is abstract and wholly inline in this header, so that a
// module that loads the reader by path needs nothing of it but the two
// creators' addresses.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace Logging {
class ILoggerContext;
}  // namespace Logging

namespace ofs {

// One address range of a function: [low, high).
class Cofs_location {
public:
    virtual std::uint64_t get_loc_low_pc() const = 0;
    virtual std::uint64_t get_loc_high_pc() const = 0;

protected:
    ~Cofs_location() = default;
};

// The bytes of one section, held until release().
class Cofs_data {
public:
    virtual const std::uint8_t* get_data_bytes() const = 0;
    virtual std::uint64_t get_data_size() const = 0;
    virtual void release() = 0;

protected:
    ~Cofs_data() = default;
};

// What the reader knows of one object file; it belongs to the server that
// read it and lives as long as that server.
class Cofs_file_info {
public:
    // Told the entries of one source file's line table in order.
    class ISink {
    public:
        virtual void OnTableStart() {}
        // One entry: a line, its second value and the addresses
        // [start, endExclusive) it covers.
        virtual void OnLineEntry(std::uint32_t line, std::uint32_t second, std::uint64_t start,
                                 std::uint64_t endExclusive) = 0;
        virtual void OnTableEnd() {}
        virtual ~ISink() = default;
    };

    virtual std::uint32_t get_function_count() const = 0;
    // The handle of the function at the index; 0 past the end.
    virtual std::uint64_t get_function_at(std::uint32_t index) const = 0;
    // True when the function has source information: its source file's two
    // texts (folder, then file name).
    virtual bool get_function_source(std::uint64_t function, const char** first, const char** second) const = 0;
    // Null for none.
    virtual const char* get_function_name(std::uint64_t function) const = 0;
    virtual std::uint32_t get_range_count(std::uint64_t function) const = 0;
    // Null past the end.
    virtual const Cofs_location* get_range_at(std::uint64_t function, std::uint32_t index) const = 0;
    // The index of the first function with a range holding the address;
    // -1 for none. A range [0, all ones) holds none.
    virtual std::int64_t get_function_of_address(std::uint64_t address) const = 0;
    virtual std::uint64_t get_function_handle_at(std::int64_t index) const = 0;
    // 1-based section of the function; 0 when it names none.
    virtual std::uint32_t get_section_of_function(std::uint64_t function) const = 0;
    virtual bool is_thumb(std::uint64_t function) const = 0;

    virtual std::uint32_t get_source_file_count() const = 0;
    // True when the file is known: its two texts (folder, then file name).
    virtual bool get_source_file(std::uint32_t index, const char** first, const char** second) const = 0;
    virtual void walk_line_table(std::uint32_t index, ISink& sink) const = 0;

    // The index of the first symbol whose [address, address + size) holds
    // the address (a symbol of size 0: its address alone); negative for none.
    virtual std::int64_t get_symbol_of_address(std::uint64_t address) const = 0;
    // The index of the first symbol of that name; negative for none.
    virtual std::int64_t find_symbol(const char* name) const = 0;
    virtual std::uint64_t get_symbol_at(std::int64_t index) const = 0;
    // Null for a symbol without name.
    virtual const char* get_symbol_name(std::uint64_t symbol) const = 0;
    virtual std::uint64_t get_symbol_value(std::uint64_t symbol) const = 0;

    // The 0-based section's bytes and load address; null past the end. The
    // caller releases the data.
    virtual Cofs_data* get_section_at(std::uint32_t index, std::uint64_t& loadAddress) const = 0;

protected:
    ~Cofs_file_info() = default;
};

class Cobject_file_server {
public:
    // Enhancements the host may offer; the reader needs none.
    virtual void do_optional_host_enhancements() = 0;
    // The file's information, owned by the server; null on failure, with
    // the reason in get_ofs_error_msg().
    virtual Cofs_file_info* read_object_file(const char* path) = 0;
    virtual const char* get_ofs_error_msg() const = 0;

protected:
    ~Cobject_file_server() = default;
};

}  // namespace ofs

QX_EXPORT_C ofs::Cobject_file_server* CreateObjectFileServer(Logging::ILoggerContext* context);
// Destroys the server and every file information it read; null is ignored.
QX_EXPORT_C void DestroyObjectFileServer(ofs::Cobject_file_server* server);

using CreateObjectFileServer_t = ofs::Cobject_file_server* (*)(Logging::ILoggerContext*);
using DestroyObjectFileServer_t = void (*)(ofs::Cobject_file_server*);
