// Property trees written into the platform log: every property's name, its
// value and its allowed values, indented by depth, so that the log shows
// exactly what the host saw and sent. Each operation kind dumps with its own
// record prefix, function names and source file.
//
// Records go out at the platform-message bit (64). With that bit off nothing
// of the dump is written but DumpPropTree's function-entry (bit 4) and
// function-exit (bit 8) records, when those bits are on.
#pragma once

#include "EvxPropertyKit.h"

namespace EvxTrace {

struct PropertyDumpStyle {
    // Starts every record, as in "EVX Operation: ".
    const char* prefix;
    // The source file the records name.
    const char* sourceFile;
    // Function names of the three kinds of record.
    const char* treeFunction;
    const char* valueFunction;
    const char* allowedValuesFunction;
};

// For each of the count properties: a record with its name, indented two
// blanks per depth ("NULL PROPERTY!" for a null entry), its value and
// allowed values four blanks further in, then its sub-properties one level
// deeper. So the value lines stand deeper than the names of the children
// that follow them.
void DumpPropTree(const PropertyDumpStyle& style, TargetOperations::IProperty* const* properties, unsigned count,
                  unsigned depth);

// The value record of one property, "[...]": "true"/"false", the unsigned
// integer, a location as page:address ("%04x:%08x", wide "%04x:%llx"), the
// text ("NULL" when the kit gives none). Nothing for a plain property or null.
void DumpPropValue(const PropertyDumpStyle& style, TargetOperations::IProperty* property, unsigned depth);

// The allowed values of one property, one "<...>" record each: an integer's
// allowed values then its range ("<min-max>"), a string's allowed texts.
// Nothing for other kinds.
void DumpPropAllowedValues(const PropertyDumpStyle& style, TargetOperations::IProperty* property, unsigned depth);

}  // namespace EvxTrace
