#pragma once

// What the readers of devices.json members share: a problem found deep in
// the reader is thrown and turned into one error naming where it is.

#include <nlohmann/json.hpp>

#include <string>

namespace orvane::detail {

using Json = nlohmann::json;

struct SetUpProblem {
    std::string what;
};

/// The member `key` of an object, none when absent.
inline const Json* member(const Json& object, const char* key, const std::string& where)
{
    if (!object.is_object()) throw SetUpProblem{where + " is not an object"};
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline std::string text(const Json& value, const std::string& where)
{
    if (!value.is_string()) throw SetUpProblem{where + " is not a text"};
    return value.get<std::string>();
}

} // namespace orvane::detail
