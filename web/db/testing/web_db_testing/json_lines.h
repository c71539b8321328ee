// The request loop of the databases' tools: one JSON object a line on
// standard input, each answered by one compact JSON line on standard output.
#pragma once

#include <json/json.h>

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

}  // namespace WebDbTesting
