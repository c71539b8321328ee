#include "property_db_builder.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace EvxPropertyKitDetail {

namespace {

[[noreturn]] void Fail(const XmlElement& element, const std::string& problem)
{
    throw std::runtime_error("line " + std::to_string(element.line) + ": <" + element.name + ">: " + problem);
}

const std::string* FindAttribute(const XmlElement& element, const std::string& name)
{
    for (const auto& [attribute, value] : element.attributes) {
        if (attribute == name) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<std::string> Optional(const XmlElement& element, const std::string& name)
{
    const std::string* value = FindAttribute(element, name);
    return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
}

const std::string& Required(const XmlElement& element, const std::string& name)
{
    const std::string* value = FindAttribute(element, name);
    if (value == nullptr) {
        Fail(element, "attribute \"" + name + "\" missing");
    }
    return *value;
}

// A misspelt attribute would otherwise be ignored silently.
void AllowOnly(const XmlElement& element, std::initializer_list<const char*> names)
{
    for (const auto& attribute : element.attributes) {
        if (std::find(names.begin(), names.end(), attribute.first) == names.end()) {
            Fail(element, "unknown attribute \"" + attribute.first + "\"");
        }
    }
}

void NoChildren(const XmlElement& element)
{
    if (!element.children.empty()) {
        Fail(element, "no elements allowed inside");
    }
}

// A decimal or "0x" hexadecimal number, the whole text.
std::uint64_t ParseUnsigned(const XmlElement& element, const std::string& text)
{
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned base = hexadecimal ? 16 : 10;
    const std::size_t first = hexadecimal ? 2 : 0;
    if (text.size() == first) {
        Fail(element, "\"" + text + "\" is not a number");
    }
    std::uint64_t value = 0;
    for (std::size_t index = first; index < text.size(); ++index) {
        const char c = text[index];
        unsigned digit = base;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hexadecimal && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (hexadecimal && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        if (digit >= base) {
            Fail(element, "\"" + text + "\" is not a number");
        }
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            Fail(element, "\"" + text + "\" is too large");
        }
        value = value * base + digit;
    }
    return value;
}

// An id is a signed 32-bit number or a 32-bit pattern such as 0x90000000.
std::int32_t ParseId(const XmlElement& element, const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::uint64_t magnitude = ParseUnsigned(element, negative ? text.substr(1) : text);
    if (negative ? magnitude > 0x80000000ULL : magnitude > 0xFFFFFFFFULL) {
        Fail(element, "id \"" + text + "\" does not fit 32 bits");
    }
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
}

bool ParseBoolean(const XmlElement& element, const std::string& text)
{
    if (text != "true" && text != "false") {
        Fail(element, "\"" + text + "\" is not true or false");
    }
    return text == "true";
}

PropertyKind ParseKind(const XmlElement& element, const std::string& text)
{
    static const std::pair<const char*, PropertyKind> kKinds[] = {
        {"plain", PropertyKind::Plain},       {"boolean", PropertyKind::Boolean},
        {"integer", PropertyKind::Integer},   {"string", PropertyKind::String},
        {"location", PropertyKind::Location}, {"location2", PropertyKind::Location2},
    };
    for (const auto& [name, kind] : kKinds) {
        if (text == name) {
            return kind;
        }
    }
    Fail(element, "unknown kind \"" + text + "\"");
}

class DatabaseBuilder {
public:
    DatabaseBuilder(const XmlElement& document, const std::string& path)
        : document_(document), database_(std::make_shared<PropertyDatabase>())
    {
        database_->path = path;
    }

    std::shared_ptr<PropertyDatabase> Build()
    {
        if (document_.name != "propertydb") {
            Fail(document_, "the document element must be <propertydb>");
        }
        AllowOnly(document_, {"root"});
        IndexTopLevel();
        for (const XmlElement& element : document_.children) {
            if (element.name == "property") {
                database_->topLevel[Required(element, "name")] = Definition(element);
            } else if (element.name == "group") {
                TemplateList unused;
                ExpandGroup(element, unused);
            } else {
                AddVariant(element);
            }
        }
        const std::string& rootName = Required(document_, "root");
        const auto root = database_->topLevel.find(rootName);
        if (root == database_->topLevel.end()) {
            Fail(document_, "no top-level property \"" + rootName + "\" for the root");
        }
        database_->root = root->second;
        ListInFileOrder(document_);
        return database_;
    }

private:
    void IndexTopLevel()
    {
        for (const XmlElement& element : document_.children) {
            if (element.name == "property") {
                AllowOnly(element, {"name", "kind", "id", "default", "description", "min", "max", "page"});
                if (!propertyElements_.emplace(Required(element, "name"), &element).second) {
                    Fail(element, "a second top-level property \"" + Required(element, "name") + "\"");
                }
            } else if (element.name == "group") {
                AllowOnly(element, {"name"});
                if (!groupElements_.emplace(Required(element, "name"), &element).second) {
                    Fail(element, "a second group \"" + Required(element, "name") + "\"");
                }
            } else if (element.name != "variant") {
                Fail(element, "not allowed in <propertydb>");
            }
        }
    }

    // The template of a defining <property> element, made once.
    const PropertyTemplate* Definition(const XmlElement& element)
    {
        const auto known = templateOf_.find(&element);
        if (known != templateOf_.end()) {
            return known->second;
        }
        if (!inProgress_.insert(&element).second) {
            Fail(element, "holds itself");
        }
        AllowOnly(element, {"name", "kind", "id", "default", "description", "min", "max", "page"});
        database_->templates.push_back(std::make_unique<PropertyTemplate>());
        PropertyTemplate& made = *database_->templates.back();
        made.name = Required(element, "name");
        made.kind = ParseKind(element, Required(element, "kind"));
        made.description = Optional(element, "description").value_or("");
        if (const auto id = Optional(element, "id")) {
            made.id = ParseId(element, *id);
        }
        for (const XmlElement& child : element.children) {
            if (child.name == "choice") {
                AddChoice(child, made, false);
            } else {
                AddSubProperty(child, made.subProperties);
            }
        }
        SetValueRules(element, made);
        inProgress_.erase(&element);
        templateOf_[&element] = &made;
        return &made;
    }

    // A choice of a value already chosen replaces its sub-properties when
    // replace is set (variants), else fails.
    void AddChoice(const XmlElement& element, PropertyTemplate& to, bool replace)
    {
        AllowOnly(element, {"value", "id"});
        Choice choice;
        choice.text = Required(element, "value");
        if (const auto id = Optional(element, "id")) {
            if (to.kind != PropertyKind::String) {
                Fail(element, "only a string's choice has an id");
            }
            choice.id = ParseId(element, *id);
        }
        switch (to.kind) {
        case PropertyKind::Boolean:
            choice.number = ParseBoolean(element, choice.text) ? 1 : 0;
            break;
        case PropertyKind::Integer:
            choice.number = ParseUnsigned(element, choice.text);
            break;
        case PropertyKind::String:
            break;
        default:
            Fail(element, "a property of this kind has no choices");
        }
        for (const XmlElement& child : element.children) {
            AddSubProperty(child, choice.subProperties);
        }
        for (Choice& existing : to.choices) {
            if (existing.text == choice.text || (to.kind != PropertyKind::String && existing.number == choice.number)) {
                if (!replace) {
                    Fail(element, "a second choice \"" + choice.text + "\"");
                }
                existing.subProperties = std::move(choice.subProperties);
                if (choice.id) {
                    existing.id = choice.id;
                }
                return;
            }
        }
        to.choices.push_back(std::move(choice));
    }

    // Default, range and allowed values, by kind.
    void SetValueRules(const XmlElement& element, PropertyTemplate& to)
    {
        const std::optional<std::string> defaultText = Optional(element, "default");
        const std::optional<std::string> minimum = Optional(element, "min");
        const std::optional<std::string> maximum = Optional(element, "max");
        if (to.kind != PropertyKind::Integer && (minimum || maximum)) {
            Fail(element, "only an integer has a range");
        }
        const std::optional<std::string> page = Optional(element, "page");
        if (page) {
            if (to.kind != PropertyKind::Location && to.kind != PropertyKind::Location2) {
                Fail(element, "only a location has a page");
            }
            const std::uint64_t number = ParseUnsigned(element, *page);
            if (number > 0xFFFFFFFFULL) {
                Fail(element, "a page has 32 bits");
            }
            to.pageDefault = static_cast<std::uint32_t>(number);
        }
        switch (to.kind) {
        case PropertyKind::Plain:
            if (defaultText) {
                Fail(element, "a plain property has no value");
            }
            break;
        case PropertyKind::Boolean:
            to.numberDefault = defaultText && ParseBoolean(element, *defaultText) ? 1 : 0;
            break;
        case PropertyKind::String:
            to.textDefault = defaultText.value_or(to.choices.empty() ? "" : to.choices.front().text);
            if (!to.choices.empty() && to.FindChoice(to.textDefault, 0) == nullptr) {
                Fail(element, "default \"" + to.textDefault + "\" is not one of the choices");
            }
            break;
        case PropertyKind::Integer:
            SetIntegerRules(element, to, defaultText, minimum, maximum);
            break;
        case PropertyKind::Location:
        case PropertyKind::Location2:
            to.numberDefault = defaultText ? ParseUnsigned(element, *defaultText) : 0;
            if (to.kind == PropertyKind::Location && to.numberDefault > 0xFFFFFFFFULL) {
                Fail(element, "a location has 32 bits");
            }
            break;
        }
    }

    void SetIntegerRules(const XmlElement& element, PropertyTemplate& to, const std::optional<std::string>& defaultText,
                         const std::optional<std::string>& minimum, const std::optional<std::string>& maximum)
    {
        if (minimum.has_value() != maximum.has_value()) {
            Fail(element, "a range needs both min and max");
        }
        if (minimum) {
            to.hasRange = true;
            to.minimum = ParseUnsigned(element, *minimum);
            to.maximum = ParseUnsigned(element, *maximum);
            if (to.minimum > to.maximum) {
                Fail(element, "min is above max");
            }
        }
        if (defaultText) {
            to.numberDefault = ParseUnsigned(element, *defaultText);
        } else if (!to.choices.empty()) {
            to.numberDefault = to.choices.front().number;
        } else {
            to.numberDefault = to.minimum;
        }
        const auto allowed = [&to](std::uint64_t value) {
            return (to.choices.empty() || to.FindChoice(std::string(), value) != nullptr) &&
                   (!to.hasRange || (value >= to.minimum && value <= to.maximum));
        };
        if (!allowed(to.numberDefault)) {
            Fail(element, "the default is not allowed");
        }
        for (const Choice& choice : to.choices) {
            if (!allowed(choice.number)) {
                Fail(element, "choice \"" + choice.text + "\" is out of range");
            }
        }
    }

    // A <property> (a definition, or a reference to a top-level one) or an
    // <include> of a group.
    void AddSubProperty(const XmlElement& element, TemplateList& to)
    {
        if (element.name == "include") {
            AllowOnly(element, {"group"});
            NoChildren(element);
            const std::string& name = Required(element, "group");
            const auto group = groupElements_.find(name);
            if (group == groupElements_.end()) {
                Fail(element, "no group \"" + name + "\"");
            }
            ExpandGroup(*group->second, to);
        } else if (element.name != "property") {
            Fail(element, "not allowed here");
        } else if (const auto reference = Optional(element, "ref")) {
            AllowOnly(element, {"ref"});
            NoChildren(element);
            const auto top = propertyElements_.find(*reference);
            if (top == propertyElements_.end()) {
                Fail(element, "no top-level property \"" + *reference + "\"");
            }
            to.push_back(Definition(*top->second));
        } else {
            to.push_back(Definition(element));
        }
    }

    void ExpandGroup(const XmlElement& group, TemplateList& to)
    {
        if (!expanding_.insert(&group).second) {
            Fail(group, "includes itself");
        }
        for (const XmlElement& child : group.children) {
            AddSubProperty(child, to);
        }
        expanding_.erase(&group);
    }

    // A copy of a top-level template whose choices the variant adds or
    // replaces, and whose always-shown sub-properties it extends.
    void AddVariant(const XmlElement& element)
    {
        AllowOnly(element, {"name", "of"});
        const std::string& name = Required(element, "name");
        const std::string& of = Required(element, "of");
        const auto base = propertyElements_.find(of);
        if (base == propertyElements_.end()) {
            Fail(element, "no top-level property \"" + of + "\"");
        }
        database_->templates.push_back(std::make_unique<PropertyTemplate>(*Definition(*base->second)));
        PropertyTemplate& variant = *database_->templates.back();
        for (const XmlElement& child : element.children) {
            if (child.name == "choice") {
                AddChoice(child, variant, true);
            } else {
                AddSubProperty(child, variant.subProperties);
            }
        }
        if (!database_->variants.emplace(std::make_pair(name, of), &variant).second) {
            Fail(element, "a second variant \"" + name + "\" of \"" + of + "\"");
        }
    }

    void ListInFileOrder(const XmlElement& element)
    {
        const auto known = templateOf_.find(&element);
        if (known != templateOf_.end()) {
            database_->inFileOrder.push_back(known->second);
        }
        for (const XmlElement& child : element.children) {
            ListInFileOrder(child);
        }
    }

    const XmlElement& document_;
    std::shared_ptr<PropertyDatabase> database_;
    std::map<std::string, const XmlElement*> propertyElements_;
    std::map<std::string, const XmlElement*> groupElements_;
    std::map<const XmlElement*, const PropertyTemplate*> templateOf_;
    std::set<const XmlElement*> inProgress_;
    std::set<const XmlElement*> expanding_;
};

}  // namespace

std::shared_ptr<PropertyDatabase> BuildDatabase(const XmlElement& document, const std::string& path)
{
    try {
        return DatabaseBuilder(document, path).Build();
    } catch (const std::runtime_error& problem) {
        throw std::runtime_error(path + ": " + problem.what());
    }
}

}  // namespace EvxPropertyKitDetail
