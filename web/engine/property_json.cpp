// The property trees of the host's operations in JSON, and trees built from
// JSON through an operation server's factories.
#include <json/value.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "ReferenceCounting.h"
#include "TargetOperationsHost.h"
#include "TargetOperationsProperty.h"
#include "web_lumen_tools.h"

namespace {

using namespace TargetOperations;

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The sub-properties, each with the reference the property handed out.
std::vector<ReferenceCounting::Held<IProperty>> SubProperties(IProperty& property)
{
    std::vector<IProperty*> fetched(property.GetNumSubProperties(), nullptr);
    if (!fetched.empty()) {
        property.GetSubProperties(fetched.data());
    }
    return std::vector<ReferenceCounting::Held<IProperty>>(fetched.begin(), fetched.end());
}

// "allowed_values" when the property offers a non-empty list.
template <typename Value, typename Kind>
void AddAllowedValues(Kind& property, Json::Value& json)
{
    const unsigned count = property.GetNumAllowedValues();
    if (count == 0) {
        return;
    }
    std::vector<Value> values(count);
    property.GetAllowedValues(values.data());
    Json::Value& allowed = json["allowed_values"] = Json::Value(Json::arrayValue);
    for (const Value& value : values) {
        if constexpr (std::is_same_v<Value, const char*>) {
            allowed.append(Text(value));
        } else {
            allowed.append(Json::UInt64{value});
        }
    }
}

// The factories of the type texts; the description's value converts as
// JsonCpp converts, and throws JsonCpp's exception when it cannot.
using Factory = IAttachableProperty* (*)(IOperationServer& server, const char* name, const Json::Value& value);
struct TypeRow {
    const char* type;
    Factory make;
};
constexpr TypeRow kTypes[] = {
    {"String",
     [](IOperationServer& server, const char* name, const Json::Value& value) {
         return server.CreateStringProperty(name, value.asString().c_str());
     }},
    {"Boolean",
     [](IOperationServer& server, const char* name, const Json::Value& value) {
         return server.CreateBooleanProperty(name, value.asBool());
     }},
    {"Number",
     [](IOperationServer& server, const char* name, const Json::Value& value) {
         return server.CreateIntegerProperty(name, value.asUInt64());
     }},
    {"Address",
     [](IOperationServer& server, const char* name, const Json::Value& value) {
         return server.CreateLocationProperty(name, value["address"].asUInt(), value["page"].asUInt());
     }},
    {"Location",
     [](IOperationServer& server, const char* name, const Json::Value& value) {
         return server.CreateLocationProperty(name, value["address"].asUInt(), value["page"].asUInt());
     }},
    {"Address64",
     [](IOperationServer& server, const char* name, const Json::Value& value) {
         return server.CreateLocationProperty2(name, value["address"].asUInt64(), value["page"].asUInt());
     }},
    {"Location2",
     [](IOperationServer& server, const char* name, const Json::Value& value) {
         return server.CreateLocationProperty2(name, value["address"].asUInt64(), value["page"].asUInt());
     }},
};

// The property of the description without its sub-properties; null for a
// type text of no row.
IAttachableProperty* MakeProperty(IOperationServer& server, const std::string& name, const Json::Value& description)
{
    if (!description.isMember("type") || !description.isMember("value")) {
        return server.CreateProperty(name.c_str());
    }
    const std::string type = description["type"].asString();
    for (const TypeRow& row : kTypes) {
        if (type == row.type) {
            return row.make(server, name.c_str(), description["value"]);
        }
    }
    return nullptr;
}

}  // namespace

void WebLumenTools::PropertyToJson(IProperty* property, Json::Value& json)
{
    if (property == nullptr) {
        json = Json::Value();
        return;
    }
    json = Json::Value(Json::objectValue);
    json["name"] = Text(property->GetName());
    // Only the kit's own properties carry a description.
    const auto* kitProperty = dynamic_cast<Property*>(property);
    json["desc"] = kitProperty != nullptr ? Text(kitProperty->GetDescription()) : std::string();
    if (auto* boolean = dynamic_cast<IBooleanProperty*>(property)) {
        json["type"] = "Boolean";
        json["value"] = boolean->GetValue();
    } else if (auto* integer = dynamic_cast<IIntegerProperty*>(property)) {
        json["type"] = "Number";
        json["value"] = Json::UInt64{integer->GetValue()};
        AddAllowedValues<std::uint64_t>(*integer, json);
    } else if (auto* text = dynamic_cast<IStringProperty*>(property)) {
        json["type"] = "String";
        json["value"] = Text(text->GetValue());
        AddAllowedValues<const char*>(*text, json);
    } else if (auto* location = dynamic_cast<ILocationProperty*>(property)) {
        json["type"] = "Location";
        unsigned page = 0;
        const std::uint32_t address = location->GetValue(&page);
        Json::Value& value = json["value"] = Json::Value(Json::objectValue);
        value["address"] = Json::UInt{address};
        value["page"] = Json::UInt{page};
    }
    std::vector<ReferenceCounting::Held<IProperty>> subProperties = SubProperties(*property);
    if (subProperties.empty()) {
        return;
    }
    Json::Value& converted = json["sub_properties"] = Json::Value(Json::arrayValue);
    for (Json::ArrayIndex index = 0; index < subProperties.size(); ++index) {
        PropertyToJson(subProperties[index].get(), converted[index]);
        subProperties[index].reset();
    }
}

IProperty* WebLumenTools::JsonToProperty(IOperationServer* server, const Json::Value& description)
{
    if (!description.isObject()) {
        return nullptr;
    }
    const std::string name = description["name"].asString();
    IAttachableProperty* const made = server != nullptr ? MakeProperty(*server, name, description) : nullptr;
    IProperty* const property = dynamic_cast<IProperty*>(made);
    if (property == nullptr) {
        if (made != nullptr) {
            made->Release();
        }
        throw WebLumenToolsException("Unable to create property for: " + name);
    }
    const Json::Value& subDescriptions = description["sub_properties"];
    if (!subDescriptions.isArray()) {
        return property;
    }
    try {
        for (const Json::Value& subDescription : subDescriptions) {
            // An element that is no object makes no sub-property; attaching
            // its null would leave the host a null entry in the tree.
            IProperty* const subProperty = JsonToProperty(server, subDescription);
            if (subProperty == nullptr) {
                continue;
            }
            // The tree keeps the sub-property's own reference beside the one
            // the parent takes; ReleasePropertyTree gives back both.
            auto* const attachable = dynamic_cast<IAttachableProperty*>(subProperty);
            if (attachable == nullptr || !made->AttachSubProperty(attachable)) {
                ReleasePropertyTree(subProperty);
            }
        }
    } catch (...) {
        ReleasePropertyTree(property);
        throw;
    }
    return property;
}

void WebLumenTools::ReleasePropertyTree(IProperty* property)
{
    if (property == nullptr) {
        return;
    }
    std::vector<IProperty*> subProperties(property->GetNumSubProperties(), nullptr);
    if (!subProperties.empty()) {
        property->GetSubProperties(subProperties.data());
    }
    for (IProperty* subProperty : subProperties) {
        if (subProperty != nullptr) {
            ReleasePropertyTree(subProperty);
            subProperty->Release();
        }
    }
    property->Release();
}
