#pragma once

// Small readers of devices.json values: each names the value it refuses.
// A problem is thrown as SetUpJsonError inside a reader and becomes one
// Error at its edge.

#include <nlohmann/json.hpp>

#include <cmath>
#include <deque>
#include <map>
#include <string>

namespace orvane::setupjson {

using Json = nlohmann::json;

struct SetUpJsonError {
    std::string what;
};

inline const Json* member(const Json& object, const char* key, const std::string& where)
{
    if (!object.is_object()) throw SetUpJsonError{where + " is not an object"};
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline double number(const Json& value, const std::string& where, double low, double high)
{
    if (!value.is_number()) throw SetUpJsonError{where + " is not a number"};
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < low || v > high) throw SetUpJsonError{where + " is out of range"};
    return v;
}

inline long long integer(const Json& value, const std::string& where, double low, double high)
{
    const double v = number(value, where, low, high);
    if (v != std::floor(v)) throw SetUpJsonError{where + " is not a whole number"};
    return static_cast<long long>(v);
}

inline std::string text(const Json& value, const std::string& where)
{
    if (!value.is_string()) throw SetUpJsonError{where + " is not a text"};
    return value.get<std::string>();
}

/// {"call": [result, ...], ...}: results of calls, one per call.
inline void readResults(const Json& value, const std::string& where, std::map<std::string, std::deque<int>>& out)
{
    if (!value.is_object()) throw SetUpJsonError{where + " is not an object"};
    for (const auto& [call, codes] : value.items()) {
        const std::string at = where + "." + call;
        if (!codes.is_array()) throw SetUpJsonError{at + " is not a list"};
        std::deque<int>& script = out[call];
        for (const Json& c : codes) script.push_back(int(integer(c, at, -2147483648.0, 2147483647.0)));
    }
}

} // namespace orvane::setupjson
