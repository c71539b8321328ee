// The browser's "webScope." commands: one row per command (its name, the
// kinds of its "data" elements, the front member it calls and the shape of
// its response), registered in the table's order into each connection's
// translator, with the connection's own front instance.
//
// A handler converts "id" first, then the arguments from the highest
// position down (an element that is missing converts from null), calls the
// front member with a success and an error callback, and returns: the member
// has answered by then. A conversion failure leaves the handler before the
// member is called; the translator answers it with the id as received.
#include "command_table.h"

#include <boost/thread/lock_guard.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "data_marshaller.h"
#include "event_emitters.h"
#include "front/web_scope_front.h"

namespace {

using Front = AsyncInterface::WebScope;
using JSONInterface::CommandHandler;
using JSONInterface::MessageKind;
using JSONInterface::Translator;

// The kinds of a command's arguments.
struct UInt {
    using Type = std::uint32_t;
    static Type From(const Json::Value& value) { return DataMarshaller::ToUInt(value); }
};
struct Int {
    using Type = int;
    static Type From(const Json::Value& value) { return DataMarshaller::ToInt(value); }
};
struct Bool {
    using Type = bool;
    static Type From(const Json::Value& value) { return DataMarshaller::ToBool(value); }
};
struct Text {
    using Type = std::string;
    static Type From(const Json::Value& value) { return DataMarshaller::ToString(value); }
};
struct AnyJson {
    using Type = Json::Value;
    static Type From(const Json::Value& value) { return DataMarshaller::ToValue(value); }
};

// Where one request's answer goes: the connection's writer, with the
// converted id.
struct Reply {
    Translator* translator;
    std::uint32_t id;

    void Succeed(const Json::Value& data) const
    {
        translator->Writer().Send(MessageKind::Response, Json::Value(id), data);
    }
    void Fail(const char* key, const std::string& text) const
    {
        Json::Value data(Json::objectValue);
        data[key] = text;
        translator->Writer().Send(MessageKind::Error, Json::Value(id), data);
    }
};

// The response shapes: each makes the success callback of its parameters.
struct Empty {
    Front::DoneCallback For(const Reply& reply) const
    {
        return [reply] { reply.Succeed(Json::Value(Json::objectValue)); };
    }
};
template <typename Callback, typename Number>
struct Member {
    const char* key;
    Callback For(const Reply& reply) const
    {
        return [reply, key = key](Number value) {
            Json::Value data(Json::objectValue);
            data[key] = value;
            reply.Succeed(data);
        };
    }
};
using Unsigned = Member<Front::UIntCallback, std::uint32_t>;
using Flag = Member<Front::BoolCallback, bool>;
using Signed = Member<Front::IntCallback, int>;
using Unsigned64 = Member<Front::UInt64Callback, Json::UInt64>;
using Signed64 = Member<Front::Int64Callback, Json::Int64>;
using Value = Member<Front::JsonCallback, const Json::Value&>;
struct Texts {
    const char* key;
    Front::TextsCallback For(const Reply& reply) const
    {
        return [reply, key = key](const std::vector<std::string>& texts) {
            Json::Value data(Json::objectValue);
            data[key] = Json::Value(Json::arrayValue);
            for (const std::string& text : texts) {
                data[key].append(text);
            }
            reply.Succeed(data);
        };
    }
};
struct Page {
    Front::PageCallback For(const Reply& reply) const
    {
        return [reply](const Json::Value& rows, std::uint32_t count) {
            Json::Value data(Json::objectValue);
            data["numRows"] = count;
            data["traceData"] = rows;
            reply.Succeed(data);
        };
    }
};
struct Table {
    Front::TableCallback For(const Reply& reply) const
    {
        return [reply](std::uint32_t count, const Json::Value& table) {
            Json::Value data(Json::objectValue);
            data["numRead"] = count;
            data["table"] = table;
            reply.Succeed(data);
        };
    }
};
// {<rows key>: count, "numRows": available, "table": t}.
struct DatabasePage {
    const char* rowsKey;
    Front::DatabasePageCallback For(const Reply& reply) const
    {
        return [reply, rowsKey = rowsKey](const Json::Value& table, std::uint32_t available, std::uint32_t count) {
            Json::Value data(Json::objectValue);
            data[rowsKey] = count;
            data["numRows"] = available;
            data["table"] = table;
            reply.Succeed(data);
        };
    }
};
struct FileChoice {
    Front::FileCallback For(const Reply& reply) const
    {
        return [reply](const std::string& fileName, int extensionIndex) {
            Json::Value data(Json::objectValue);
            data["extensionIndex"] = extensionIndex;
            data["filename"] = fileName;
            reply.Succeed(data);
        };
    }
};

// How a row's error data names its text.
constexpr const char* kMessage = "message";
constexpr const char* kTargetMessage = "&message";

enum class Order { HighestFirst, LowestFirst };

// Element position of the request's "data": null beyond its end or when
// "data" is null; JsonCpp's LogicError when "data" is no array.
const Json::Value& Element(const Json::Value& data, std::size_t position)
{
    return data[static_cast<Json::ArrayIndex>(position)];
}

template <typename... Kinds, std::size_t... Position>
std::tuple<typename Kinds::Type...> Convert(const Json::Value& data, Order order,
                                            std::index_sequence<Position...>)
{
    using KindList = std::tuple<Kinds...>;
    constexpr std::size_t count = sizeof...(Kinds);
    std::tuple<typename Kinds::Type...> arguments;
    if (order == Order::LowestFirst) {
        ((std::get<Position>(arguments) =
              std::tuple_element_t<Position, KindList>::From(Element(data, Position))),
         ...);
    } else {
        ((std::get<count - 1 - Position>(arguments) =
              std::tuple_element_t<count - 1 - Position, KindList>::From(Element(data, count - 1 - Position))),
         ...);
    }
    return arguments;
}

struct Context {
    Translator* translator;
    Front* front;
};

// The handler of a row: the member is called with the converted arguments,
// the success callback of the shape and, when it takes one, the error
// callback.
template <typename... Kinds, typename Call, typename Shape>
CommandHandler Handler(const Context& context, Call call, Shape shape, const char* errorKey = kMessage,
                       Order order = Order::HighestFirst)
{
    return [context, call, shape, errorKey, order](const Json::Value& request) {
        const Json::Value& data = request["data"];
        const Reply reply{context.translator, DataMarshaller::ToUInt(request["id"])};
        const auto success = shape.For(reply);
        const Front::ErrorCallback error = [reply, errorKey](const std::string& text) { reply.Fail(errorKey, text); };
        auto arguments = Convert<Kinds...>(data, order, std::index_sequence_for<Kinds...>{});
        std::apply(
            [&](auto&... argument) {
                if constexpr (std::is_invocable_v<Call, Front*, decltype(argument)..., decltype(success),
                                                  const Front::ErrorCallback&>) {
                    (context.front->*call)(argument..., success, error);
                } else {
                    (context.front->*call)(argument..., success);
                }
            },
            arguments);
    };
}

// "webScope.fireEvent": the custom event and then the empty response, both
// under the front lock, so that no other event of the connection comes
// between them.
CommandHandler FireEvent(const Context& context)
{
    return [context](const Json::Value& request) {
        const Json::Value& data = request["data"];
        const Reply reply{context.translator, DataMarshaller::ToUInt(request["id"])};
        const Front::DoneCallback success = Empty{}.For(reply);
        const std::string text = Text::From(Element(data, 0));
        const boost::lock_guard<boost::mutex> hold(context.front->FrontLock());
        context.front->CustomEventSignal()(text);
        success();
    };
}

struct Row {
    const char* name;
    CommandHandler handler;
};

// The rows before the event emitters, in table order.
std::vector<Row> LeadingRows(const Context& c)
{
    return {
        {"webScope.shutdown", Handler<>(c, &Front::Shutdown, Empty{})},
        {"webScope.setProperties", Handler<UInt, AnyJson>(c, &Front::SetProperties, Unsigned{"handle"})},
        {"webScope.getProperties", Handler<UInt>(c, &Front::GetProperties, Value{"cfg"})},
        {"webScope.isTargetConnected",
         Handler<Text>(c, &Front::IsTargetConnected, Flag{"connected"}, kTargetMessage)},
        {"webScope.connectTarget", Handler<Text>(c, &Front::ConnectTarget, Unsigned{"success"}, kTargetMessage)},
        {"webScope.disconnectTarget",
         Handler<Text>(c, &Front::DisconnectTarget, Unsigned{"success"}, kTargetMessage)},
        {"webScope.enableTargetEvents", Handler<Text>(c, &Front::EnableTargetEvents, Unsigned{"success"})},
        {"webScope.disableTargetEvents", Handler<Text>(c, &Front::DisableTargetEvents, Unsigned{"success"})},
        {"webScope.enableTargetPreRunEvent", Handler<Text>(c, &Front::EnableTargetPreRunEvent, Unsigned{"success"})},
        {"webScope.disableTargetPreRunEvent",
         Handler<Text>(c, &Front::DisableTargetPreRunEvent, Unsigned{"success"})},
        {"webScope.enableTraceTableSizeEvent",
         Handler<UInt>(c, &Front::EnableTraceTableSizeEvent, Unsigned{"success"})},
        {"webScope.disableTraceTableSizeEvent",
         Handler<UInt>(c, &Front::DisableTraceTableSizeEvent, Unsigned{"success"})},
        {"webScope.createOperation", Handler<Text, Text>(c, &Front::CreateOperation, Unsigned{"handle"})},
        {"webScope.setOperationOptions",
         Handler<UInt, AnyJson>(c, &Front::SetOperationOptions, Unsigned{"handle"})},
        {"webScope.setEnableOperation", Handler<UInt, Bool>(c, &Front::SetEnableOperation, Unsigned{"success"})},
        {"webScope.releaseOperation", Handler<UInt>(c, &Front::ReleaseOperation, Unsigned{"success"})},
        {"webScope.preRunComplete", Handler<>(c, &Front::PreRunComplete, Unsigned{"success"})},
        {"webScope.setPreRunTimeout", Handler<UInt>(c, &Front::SetPreRunTimeout, Unsigned{"success"})},
        {"webScope.getDevices", Handler<AnyJson>(c, &Front::GetDevices, Value{"devices"})},
        {"webScope.createTrace", Handler<UInt>(c, &Front::CreateTrace, Unsigned{"success"})},
        {"webScope.createTraceDb", Handler<UInt, AnyJson>(c, &Front::CreateTraceDb, Unsigned{"success"})},
        {"webScope.destroyTrace", Handler<UInt>(c, &Front::DestroyTrace, Unsigned{"success"})},
        {"webScope.startTraceCapture", Handler<UInt>(c, &Front::StartTraceCapture, Unsigned{"success"})},
        {"webScope.stopTraceCapture", Handler<UInt>(c, &Front::StopTraceCapture, Unsigned{"success"})},
        {"webScope.readTraceColumnNames", Handler<UInt>(c, &Front::ReadTraceColumnNames, Texts{"columns"})},
        {"webScope.readObjectFile", Handler<UInt, Bool, Bool>(c, &Front::ReadObjectFile, Unsigned{"success"})},
        {"webScope.fetchTraceData", Handler<UInt>(c, &Front::FetchTraceData, Unsigned{"success"})},
        {"webScope.setTraceProcessor", Handler<UInt, AnyJson>(c, &Front::SetTraceProcessor, Unsigned{"success"})},
        {"webScope.computeExecutionProfile",
         Handler<UInt, Text, Text>(c, &Front::ComputeExecutionProfile, Unsigned{"success"})},
        {"webScope.readTraceDataPage", Handler<UInt, UInt, UInt>(c, &Front::ReadTraceDataPage, Page{})},
        {"webScope.readMtbTraceData", Handler<UInt>(c, &Front::ReadMtbTraceData, Table{})},
        {"webScope.bufferItmTraceData", Handler<UInt>(c, &Front::BufferItmTraceData, Unsigned{"success"})},
        {"webScope.readItmTraceData", Handler<UInt>(c, &Front::ReadItmTraceData, Table{})},
        {"webScope.readItmTraceDataFuncProfiling",
         Handler<UInt>(c, &Front::ReadItmTraceDataFuncProfiling, Table{})},
        {"webScope.readItmTraceDataVariableProfiling",
         Handler<UInt>(c, &Front::ReadItmTraceDataVariableProfiling, Table{})},
        {"webScope.readItmTraceExceptionProfiling",
         Handler<UInt>(c, &Front::ReadItmExceptionProfiling, Table{})},
        {"webScope.readItmTraceDataSWMessages", Handler<UInt>(c, &Front::ReadItmTraceDataSWMessages, Table{})},
        {"webScope.readItmTraceDataLoggingPage",
         Handler<UInt, UInt, UInt>(c, &Front::ReadItmTraceDataLoggingPage, DatabasePage{"numLoggingRows"})},
        {"webScope.readItmTraceDataVariablePage",
         Handler<UInt, UInt, UInt>(c, &Front::ReadItmTraceDataVariablePage, DatabasePage{"numVariableRows"})},
        {"webScope.readItmTraceDataExceptionPage",
         Handler<UInt, UInt, UInt>(c, &Front::ReadItmTraceDataExceptionPage, DatabasePage{"numExceptionRows"})},
        {"webScope.getReducedGraphData", Handler<UInt, UInt>(c, &Front::GetReducedGraphData, Table{})},
        {"webScope.getMostRecentTraceData", Handler<UInt, UInt>(c, &Front::GetMostRecentTraceData, Table{})},
        {"webScope.getNumberOfGaps", Handler<UInt>(c, &Front::GetNumberOfGaps, Unsigned{"numRead"})},
        {"webScope.fileDialog", Handler<AnyJson>(c, &Front::FileDialog, FileChoice{})},
        {"webScope.getUseCaseUrls", Handler<AnyJson>(c, &Front::GetUseCaseUrls, Value{"urlInfo"})},
        {"webScope.setupColumnProcessing",
         Handler<UInt, AnyJson>(c, &Front::SetupColumnProcessing, Unsigned{"success"})},
        {"webScope.saveAs", Handler<UInt, Text, Text, AnyJson>(c, &Front::SaveAs, Unsigned{"success"})},
        {"webScope.saveToTdf", Handler<UInt, Text, AnyJson>(c, &Front::SaveToTdf, Unsigned{"success"})},
        {"webScope.getTdfUseCaseInfo", Handler<Text>(c, &Front::GetTdfUseCaseInfo, Value{"sectionInfo"})},
        {"webScope.setDisassemblyViewAddress", Handler<Text>(c, &Front::SetDisassemblyViewAddress, Signed{"ret"})},
        {"webScope.setEditorViewLocation",
         Handler<Text, Int>(c, &Front::SetEditorViewLocation, Signed{"ret"}, kMessage, Order::LowestFirst)},
        {"webScope.filterTable", Handler<UInt, AnyJson>(c, &Front::FilterTable, Signed64{"rowCount"})},
        {"webScope.clearFilter", Handler<UInt>(c, &Front::ClearFilter, Signed64{"rowCount"})},
        {"webScope.findInTrace", Handler<UInt, AnyJson>(c, &Front::FindInTrace, Signed64{"rowNumber"})},
        {"webScope.fireEvent", FireEvent(c)},
    };
}

// The object-file and profile-database rows, after the others.
std::vector<Row> ObjectFileRows(const Context& c)
{
    return {
        {"webScope.getOutFileHandle", Handler<Text>(c, &Front::GetOutFileHandle, Unsigned{"handle"})},
        {"webScope.releaseOutFileHandle", Handler<UInt>(c, &Front::ReleaseOutFileHandle, Unsigned{"success"})},
        {"webScope.getSymbolValue", Handler<UInt, Text>(c, &Front::GetSymbolValue, Unsigned64{"value"})},
        {"webScope.getProfileHandle", Handler<Text>(c, &Front::GetProfileHandle, Unsigned{"handle"})},
        {"webScope.releaseProfileHandle", Handler<UInt>(c, &Front::ReleaseProfileHandle, Unsigned{"success"})},
        {"webScope.getProfileData", Handler<UInt, AnyJson>(c, &Front::GetProfileData, Value{"table"})},
        {"webScope.getProfileRuns", Handler<UInt, AnyJson>(c, &Front::GetProfileRuns, Value{"table"})},
        {"webScope.deleteProfileRun", Handler<UInt, UInt>(c, &Front::DeleteProfileRun, Unsigned{"success"})},
        {"webScope.deleteExecutable", Handler<UInt, UInt>(c, &Front::DeleteExecutable, Unsigned{"success"})},
    };
}

// The emitters stay connected for the front's life: the connections are
// dropped without being disconnected.
void ConnectEmitters(Translator* translator, Front& front)
{
    front.ConnectCustomEvent([translator](const std::string& text) { EmitCustomEvent(translator, text); });
    front.ConnectSystemEvent([translator](const std::string& name, const Json::Value& info) {
        EmitSystemEvent(translator, name, info);
    });
    front.ConnectTargetEvent(
        [translator](const std::string& target, const std::string& name, const std::string& description) {
            EmitTargetEvent(translator, target, name, description);
        });
    front.ConnectTraceTableSizeEvent([translator](unsigned handle, unsigned size, bool isFinal, unsigned gaps) {
        EmitTraceTableSizeEvent(translator, handle, size, isFinal, gaps);
    });
}

}  // namespace

void RegisterWebScopeCommands(Translator& translator)
{
    const auto front = std::make_shared<Front>();
    translator.Keep(front);
    const Context context{&translator, front.get()};
    for (std::vector<Row> (*rows)(const Context&) : {&LeadingRows, &ObjectFileRows}) {
        for (Row& row : rows(context)) {
            translator.CommandSlot(row.name) = std::move(row.handler);
        }
    }
    ConnectEmitters(&translator, *front);
}
