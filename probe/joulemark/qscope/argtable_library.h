// The option parser argtable2, bound by name once per process, and the
// option tables the commands build with it.
#pragma once

#include <argtable2.h>

#include <string>
#include <vector>

namespace qscope {

// The eleven entry points the commands use, as their types in argtable2.h.
struct ArgtableFunctions {
    decltype(&::arg_parse) parse = nullptr;
    decltype(&::arg_litn) litn = nullptr;
    decltype(&::arg_intn) intn = nullptr;
    decltype(&::arg_dbln) dbln = nullptr;
    decltype(&::arg_strn) strn = nullptr;
    decltype(&::arg_filen) filen = nullptr;
    decltype(&::arg_end) end = nullptr;
    decltype(&::arg_print_errors) print_errors = nullptr;
    decltype(&::arg_print_syntaxv) print_syntaxv = nullptr;
    decltype(&::arg_print_glossary) print_glossary = nullptr;
    decltype(&::arg_nullcheck) nullcheck = nullptr;
};

class ArgtableLibrary {
public:
    // The process-wide binding: the library "argtable2" + ".dll" and its
    // entry points, each by its name or with a leading "_". A binding that
    // failed is tried again on the next use. Throws std::runtime_error
    // "Failed to load <file>" or "Symbol not found in <name>: <name>".
    static const ArgtableFunctions& Get();
};

// An option table: its entries, the end entry last, each freed with free()
// when the table goes, as argtable2 makes each with one malloc.
class OptionTable {
public:
    OptionTable() = default;
    ~OptionTable();
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // Keeps the entry (null when argtable2 could not make it) and gives it
    // back.
    template <typename Entry>
    Entry* Add(Entry* entry)
    {
        entries_.push_back(entry);
        return entry;
    }

    // Ends the table as every command's ends: -h|--help, then the end entry
    // with room for 20 errors; gives the help entry. Throws
    // std::runtime_error with the text when argtable2 could not make every
    // entry (arg_nullcheck).
    arg_lit* Close(const ArgtableFunctions& argtable, const char* outOfMemory);
    // arg_parse over the tokens (the first the command name): the number of
    // errors. Throws std::runtime_error with the text when the token array
    // cannot be made.
    int Parse(const ArgtableFunctions& argtable, const std::vector<std::string>& tokens, const char* outOfMemory);

    // argtable2's lines for the errors of the last parse, on standard error.
    void PrintErrors(const ArgtableFunctions& argtable, const char* command) const;

private:
    std::vector<void*> entries_;
    struct arg_end* end_ = nullptr;
};

}  // namespace qscope
