// The four events of the service, each sent through a connection's writer
// as an Event message: {"data": <payload>, "event": "<name>"}.
#pragma once

#include <json/value.h>

#include <string>

#include "json_interface.h"

// "webScope.customEvent" {"eventData": text}
void EmitCustomEvent(JSONInterface::Translator* translator, const std::string& text);
// "webScope.systemEvent" {"eventName": name, "info": info}
void EmitSystemEvent(JSONInterface::Translator* translator, const std::string& name, const Json::Value& info);
// "webScope.targetEvent" {"description", "eventName", "target"}
void EmitTargetEvent(JSONInterface::Translator* translator, const std::string& target, const std::string& name,
                     const std::string& description);
// "webScope.traceTableSizeEvent" {"gaps", "handle", "isFinal", "size"}
void EmitTraceTableSizeEvent(JSONInterface::Translator* translator, unsigned handle, unsigned size, bool isFinal,
                             unsigned gaps);
