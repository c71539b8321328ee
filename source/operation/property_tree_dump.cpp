/*
 * Writes a property tree to the platform log as indented text. DumpPropTree walks depth-first: for
 * each property it logs the name, has the value and the allowed values written, then calls itself
 * on the sub-properties. The caller's style supplies the line prefix and the source file and
 * function names of the records. Nothing is kept between calls, and each function tests the log
 * levels itself, so the value functions also work when called alone.
 */
#include "property_tree_dump.h"

#include <string>
#include <vector>

#include "platform_log.h"
#include "property_tree_helpers.h"

// A record of the dump, naming the style's source file.
#define DUMP_RECORD(style, level, function, ...)                                    \
    do {                                                                            \
        if (platform_log_enabled(level)) {                                          \
            platform_log((level), (style).sourceFile, __LINE__, (function), __VA_ARGS__); \
        }                                                                           \
    } while (0)

namespace EvxTrace {

using namespace TargetOperations;
using ReferenceCounting::Held;

namespace {

std::string Indent(unsigned depth)
{
    // Two spaces per level; the cast comes before the product, so it is computed as size_t.
    return std::string(2 * static_cast<std::size_t>(depth), ' ');
}

}  // namespace

// At depth 1 a name is indented by 2 spaces, its values by 6 (depth 3) and the names of its
// sub-properties by 4 (depth 2), so values stand further right than the children that follow them.
// A leaf still recurses with count 0, which ends the descent after the entry and exit records.
void DumpPropTree(const PropertyDumpStyle& style, IProperty* const* properties, unsigned count, unsigned depth)
{
    // The walk fetches every sub-property; with nothing to write it is skipped.
    if (!platform_log_enabled(PLATFORM_LOG_PLATFORM) && !platform_log_enabled(PLATFORM_LOG_FUNCTION_ENTRY) &&
        !platform_log_enabled(PLATFORM_LOG_FUNCTION_EXIT)) {
        return;
    }
    DUMP_RECORD(style, PLATFORM_LOG_FUNCTION_ENTRY, style.treeFunction, nullptr);
    const std::string indent = Indent(depth);
    // A null array ends the loop before the first entry, whatever the count says.
    for (unsigned index = 0; properties != nullptr && index < count; ++index) {
        IProperty* property = properties[index];
        // A null entry is logged under a placeholder name before it is skipped, so the dump still
        // shows its position.
        const char* name = property != nullptr ? property->GetName() : "NULL PROPERTY!";
        DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, style.treeFunction, "%s%s%s\n", style.prefix, indent.c_str(),
                    name != nullptr ? name : "");
        if (property == nullptr) {
            continue;
        }
        DumpPropValue(style, property, depth + 2);
        DumpPropAllowedValues(style, property, depth + 2);
        const std::vector<Held<IProperty>> subProperties = SubPropertiesOf(*property);
        // The list holds bare pointers into subProperties, which must stay alive until the
        // recursive call below has returned.
        const std::vector<IProperty*> list = PointersOf(subProperties);
        DumpPropTree(style, list.data(), static_cast<unsigned>(list.size()), depth + 1);
    }
    DUMP_RECORD(style, PLATFORM_LOG_FUNCTION_EXIT, style.treeFunction, "%s", "");
}

void DumpPropValue(const PropertyDumpStyle& style, IProperty* property, unsigned depth)
{
    int kind = 0;
    // The level is tested first, so the kind is not looked up when nothing would be written. A
    // property whose kind cannot be told gets no value line.
    if (!platform_log_enabled(PLATFORM_LOG_PLATFORM) || !PropertyKind(property, kind)) {
        return;
    }
    const std::string indent = Indent(depth);
    const char* function = style.valueFunction;
    // Starts at 0 so that a defined page is printed even if a view does not write it.
    unsigned page = 0;
    if (kind == kBooleanKind) {
        if (const Held<IBooleanProperty> view{CastIBoolean(property)}) {
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s[%s]\n", style.prefix, indent.c_str(),
                        view->GetValue() ? "true" : "false");
        }
    } else if (kind == kIntegerKind) {
        if (const Held<IIntegerProperty> view{CastIInteger(property)}) {
            // The cast matches %llu on platforms where uint64_t is unsigned long.
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s[%llu]\n", style.prefix, indent.c_str(),
                        static_cast<unsigned long long>(view->GetValue()));
        }
    } else if (kind == kLocationKind) {
        if (const Held<ILocationProperty> view{CastILocation(property)}) {
            const std::uint32_t address = view->GetValue(&page);
            // The narrow address is padded to eight digits and the wide one below is not: page 1
            // with address 0x80 prints [0001:00000080] here and [0001:80] there.
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s[%04x:%08x]\n", style.prefix, indent.c_str(),
                        page, static_cast<unsigned>(address));
        }
    } else if (kind == kLocation2Kind) {
        if (const Held<ILocationProperty2> view{CastILocation2(property)}) {
            const std::uint64_t address = view->GetValue(&page);
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s[%04x:%llx]\n", style.prefix, indent.c_str(),
                        page, static_cast<unsigned long long>(address));
        }
    } else if (kind == kStringKind) {
        if (const Held<IStringProperty> view{CastIString(property)}) {
            const char* text = view->GetValue();
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s[%s]\n", style.prefix, indent.c_str(),
                        text != nullptr ? text : "NULL");
        }
    }
}

// Angle brackets set allowed values apart from the current value in square brackets. Only integer
// and string properties have lines here; other kinds write nothing.
void DumpPropAllowedValues(const PropertyDumpStyle& style, IProperty* property, unsigned depth)
{
    if (!platform_log_enabled(PLATFORM_LOG_PLATFORM)) {
        return;
    }
    const std::string indent = Indent(depth);
    const char* function = style.allowedValuesFunction;
    if (const Held<IIntegerProperty> view{CastIInteger(property)}) {
        // The count is asked first because GetAllowedValues receives only a pointer; the vector
        // must already have room for every value.
        std::vector<std::uint64_t> values(view->GetNumAllowedValues());
        if (!values.empty()) {
            view->GetAllowedValues(values.data());
        }
        for (const std::uint64_t value : values) {
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s<%llu>\n", style.prefix, indent.c_str(),
                        static_cast<unsigned long long>(value));
        }
        std::uint64_t minimum = 0;
        std::uint64_t maximum = 0;
        // The range is written in addition to the list: allowed values 1 and 2 with a range of 0
        // to 15 give <1>, <2> and <0-15>.
        if (view->GetRange(&minimum, &maximum)) {
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s<%llu-%llu>\n", style.prefix, indent.c_str(),
                        static_cast<unsigned long long>(minimum), static_cast<unsigned long long>(maximum));
        }
    } else if (const Held<IStringProperty> view{CastIString(property)}) {
        // Entries start as null, so one that is not filled in prints as NULL. The vector holds
        // only pointers, and the texts are used while the view is still held.
        std::vector<const char*> texts(view->GetNumAllowedValues(), nullptr);
        if (!texts.empty()) {
            view->GetAllowedValues(texts.data());
        }
        for (const char* text : texts) {
            DUMP_RECORD(style, PLATFORM_LOG_PLATFORM, function, "%s%s<%s>\n", style.prefix, indent.c_str(),
                        text != nullptr ? text : "NULL");
        }
    }
}

}  // namespace EvxTrace
