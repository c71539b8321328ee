// The request loop of the databases' tools: one JSON object a line on
// standard input, each answered by one compact JSON line on standard output.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace WebDbTesting {

// A request that cannot be carried out; answered {"error": text}.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Answers every line of standard input with handle(op, request), op being
// the request's "op" text, until the input ends; then 0. A line that is not
// a JSON object (strict mode), one without a text "op", and any exception of
// handle are answered {"error": text}.
int ServeJsonLines(const std::function<Json::Value(const std::string& op, const Json::Value& request)>& handle);

// One op of a tool and what answers it.
template <typename State>
struct ToolOperation {
    const char* name;
    Json::Value (*handler)(State&, const Json::Value&);
};

// ServeJsonLines over a table of ops; an op not in it is answered
// {"error":"unknown op \"<op>\""}.
template <typename State, std::size_t N>
int ServeOperations(State& state, const ToolOperation<State> (&operations)[N])
{
    return ServeJsonLines([&](const std::string& op, const Json::Value& request) {
        for (const ToolOperation<State>& operation : operations) {
            if (op == operation.name) {
                return operation.handler(state, request);
            }
        }
        throw RequestError("unknown op \"" + op + "\"");
    });
}

}  // namespace WebDbTesting
