// Tables from exact names to numbers, as the job managers read the texts of
// job trees ("16 Bit", "Stall", a job-type text) into codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TargetOperations {

// One row of a table from exact names to kinds.
struct NamedKind {
    const char* name;
    std::int32_t kind;
};

// A table of rows, taken from an array.
struct NamedKindTable {
    template <std::size_t Count>
    constexpr NamedKindTable(const NamedKind (&rows)[Count]) : rows(rows), count(Count)
    {
    }

    const NamedKind* rows;
    std::size_t count;
};

// The kind of the first row whose name equals the text exactly
// (case-sensitive, whole text); 0 when none does or the text is null.
std::int32_t KindOfName(NamedKindTable table, const char* name);

}  // namespace TargetOperations
