// A property database as the kit holds it: the templates that properties are
// made from. Read-only once built, and shared by every property made from it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace EvxPropertyKitDetail {

enum class PropertyKind { Plain, Boolean, Integer, String, Location, Location2 };

struct PropertyTemplate;
using TemplateList = std::vector<const PropertyTemplate*>;

// A value of the property and the sub-properties it shows while the property
// holds that value. The values of a string or integer property's choices are
// its allowed values.
struct Choice {
    std::string text;
    // The value as a number: integer kinds, and 0 or 1 for a boolean.
    std::uint64_t number = 0;
    // A string choice's own number, which the property answers as its id
    // while it holds this value.
    std::optional<std::int32_t> id;
    TemplateList subProperties;
};

struct PropertyTemplate {
    std::string name;
    std::string description;
    std::int32_t id = 0;
    PropertyKind kind = PropertyKind::Plain;
    // Default value: text for a string, number for the other kinds.
    std::string textDefault;
    std::uint64_t numberDefault = 0;
    // A location's page.
    std::uint32_t pageDefault = 0;
    bool hasRange = false;
    std::uint64_t minimum = 0;
    std::uint64_t maximum = 0;
    // Shown whatever the value.
    TemplateList subProperties;
    std::vector<Choice> choices;

    // The choice for the value (text for a string, number otherwise); null when
    // none matches.
    const Choice* FindChoice(const std::string& text, std::uint64_t number) const;
};

struct PropertyDatabase {
    std::string path;
    const PropertyTemplate* root = nullptr;
    // Owns every template; the lists below point into it.
    std::vector<std::unique_ptr<PropertyTemplate>> templates;
    std::map<std::string, const PropertyTemplate*> topLevel;
    // Every defined template in the order of the file.
    TemplateList inFileOrder;
    // Keyed by (variant name, name of the template it varies).
    std::map<std::pair<std::string, std::string>, const PropertyTemplate*> variants;
    // The databases whose templates a CPU's database joins (its file's and
    // the attached files'); they own those templates.
    std::vector<std::shared_ptr<const PropertyDatabase>> joined;

    // A top-level template of that name, else the first of that name in the
    // file; null when none.
    const PropertyTemplate* Find(const std::string& name) const;
    // The same by the template's id.
    const PropertyTemplate* FindById(std::int32_t id) const;
};

// The variant that adapts a "Type" template to a system trace macrocell.
constexpr const char* kStmVariant = "stm";

}  // namespace EvxPropertyKitDetail
