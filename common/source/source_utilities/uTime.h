// Local time stamps. Constructing a uTime takes a snapshot of the local time
// into one set of module-wide fields that every uTime of the module shares;
// formatting and the accessors read the latest snapshot.
#pragma once

#include <cstddef>

namespace QX_KEL {

class uTime {
public:
    // Takes a snapshot.
    uTime();
    virtual ~uTime();

    // The snapshot is module-wide, so reading it needs no object.
    static int GetDay();
    static int GetMonth();
    static int GetYear();

    // Formats the latest snapshot with a strftime pattern in which "%s"
    // stands for the millisecond with three digits and "%#s" for it without
    // padding. Before any snapshot the text is "Invalid time". Returns the
    // buffer, or null for a null buffer or a capacity below 1.
    static char* Format(char* buffer, int capacity, const char* pattern);

    // Replaces every occurrence of the token in the text held in the buffer.
    // Returns the count, or 0 (changing nothing) when there is none or the
    // result would not fit the capacity.
    static int SubstituteToken(char* buffer, std::size_t capacity, const char* token, const char* replacement);
};

}  // namespace QX_KEL
