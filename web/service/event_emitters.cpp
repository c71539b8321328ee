/*
 * Builds each event's payload as a JSON object and hands it, with the event's name, to one shared
 * sender that writes it through the translator's writer. Nothing is kept between calls, and the
 * translator must not be null.
 */
#include "event_emitters.h"

namespace {

void SendEvent(JSONInterface::Translator* translator, const char* name, const Json::Value& data)
{
    translator->Writer().Send(JSONInterface::MessageKind::Event, Json::Value(name), data);
}

}  // namespace

void EmitCustomEvent(JSONInterface::Translator* translator, const std::string& text)
{
    Json::Value data(Json::objectValue);
    data["eventData"] = text;
    SendEvent(translator, "webScope.customEvent", data);
}

void EmitSystemEvent(JSONInterface::Translator* translator, const std::string& name, const Json::Value& info)
{
    Json::Value data(Json::objectValue);
    data["eventName"] = name;
    // The value is nested as it stands: a null info still appears as "info": null instead of being
    // left out.
    data["info"] = info;
    SendEvent(translator, "webScope.systemEvent", data);
}

void EmitTargetEvent(JSONInterface::Translator* translator, const std::string& target, const std::string& name,
                     const std::string& description)
{
    Json::Value data(Json::objectValue);
    data["target"] = target;
    data["eventName"] = name;
    data["description"] = description;
    SendEvent(translator, "webScope.targetEvent", data);
}

void EmitTraceTableSizeEvent(JSONInterface::Translator* translator, unsigned handle, unsigned size, bool isFinal,
                             unsigned gaps)
{
    Json::Value data(Json::objectValue);
    // The numbers stay unsigned in the JSON, so a handle above 2147483647 does not turn negative.
    data["handle"] = handle;
    data["size"] = size;
    data["isFinal"] = isFinal;
    data["gaps"] = gaps;
    SendEvent(translator, "webScope.traceTableSizeEvent", data);
}
