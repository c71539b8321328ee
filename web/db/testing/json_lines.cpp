#include "web_db_testing/json_lines.h"

#include <iostream>
#include <memory>

namespace WebDbTesting {

namespace {

Json::Value Reply(const std::function<Json::Value(const std::string&, const Json::Value&)>& handle,
                  const std::string& line)
{
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value request;
    std::string errors;
    if (!reader->parse(line.data(), line.data() + line.size(), &request, &errors) || !request.isObject()) {
        throw RequestError("not a JSON object: " + line);
    }
    if (!request.isMember("op")) {
        throw RequestError("\"op\" is missing");
    }
    if (!request["op"].isString()) {
        throw RequestError("\"op\" must be a text");
    }
    return handle(request["op"].asString(), request);
}

}  // namespace

int ServeJsonLines(const std::function<Json::Value(const std::string& op, const Json::Value& request)>& handle)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    for (std::string line; std::getline(std::cin, line);) {
        Json::Value reply;
        try {
            reply = Reply(handle, line);
        } catch (const std::exception& error) {
            reply = Json::Value(Json::objectValue);
            reply["error"] = error.what();
        }
        std::cout << Json::writeString(writer, reply) << '\n' << std::flush;
    }
    return 0;
}

}  // namespace WebDbTesting
