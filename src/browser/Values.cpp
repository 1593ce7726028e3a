/*
 * Builds and reads values that carry a type tag, and reads process-message arguments by position.
 * The factories set the type together with its matching payload and leave the other fields zero or
 * empty. The readers check that type first, so asking for the wrong kind gives false, 0 or an
 * empty string and not an error. The message getters do the same for an index past the end or an
 * argument of another kind.
 */
#include <cmath>
#include <limits>

#include "browser/Browser.h"

namespace orvane {

JsValue JsValue::makeNull() { return JsValue(Type::null, false, 0, 0.0); }
JsValue JsValue::fromBool(bool value) { return JsValue(Type::boolean, value, 0, 0.0); }
// An integer reads as a number too, so its double is kept beside it.
JsValue JsValue::fromInt(std::int32_t value) { return JsValue(Type::integer, false, value, value); }
// Stays Type::number even for a whole value, so fromDouble(3.0) and fromInt(3) compare unequal.
JsValue JsValue::fromDouble(double value) { return JsValue(Type::number, false, 0, value); }
JsValue JsValue::fromString(std::string value) { return JsValue(Type::string, false, 0, 0.0, std::move(value)); }
JsValue JsValue::fromArray(std::vector<JsValue> items)
{
    return JsValue(Type::array, false, 0, 0.0, {}, std::move(items));
}
JsValue JsValue::makeObject() { return JsValue(Type::object, false, 0, 0.0); }
JsValue JsValue::makeFunction() { return JsValue(Type::function, false, 0, 0.0); }

JsValue JsValue::fromStrings(const std::vector<std::string>& items)
{
    std::vector<JsValue> values;
    values.reserve(items.size());
    for (const std::string& item : items) values.push_back(fromString(item));
    return fromArray(std::move(values));
}

bool JsValue::boolValue() const
{
    return myType == Type::boolean && myBool;
}

std::int32_t JsValue::intValue() const
{
    if (myType == Type::integer) return myInt;
    if (myType != Type::number || !std::isfinite(myDouble)) return 0;
    // Truncating first drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3. The range
    // test must precede the cast, since casting a double that doesn't fit is undefined; 1e10
    // therefore gives 0.
    const double t = std::trunc(myDouble);
    if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(t);
}

double JsValue::doubleValue() const
{
    return isNumber() ? myDouble : 0.0;
}

const std::string& JsValue::stringValue() const
{
    // Returned by reference, so the fallback has to outlive the call.
    static const std::string empty;
    return myType == Type::string ? myString : empty;
}

bool JsValue::operator==(const JsValue& other) const
{
    if (myType != other.myType) return false;
    switch (myType) {
    case Type::boolean: return myBool == other.myBool;
    case Type::integer: return myInt == other.myInt;
    // NaN equals NaN here, unlike in C++ and JavaScript, so a value holding it still equals its
    // own copy.
    case Type::number: return myDouble == other.myDouble || (std::isnan(myDouble) && std::isnan(other.myDouble));
    case Type::string: return myString == other.myString;
    case Type::array: return myItems == other.myItems;
    // The remaining types have no payload to compare: two objects, or two functions, are equal by
    // type alone.
    default: return true;
    }
}

std::string ProcessMessage::getString(std::size_t index) const
{
    if (index >= args.size()) return {};
    // get_if gives null for another alternative, where std::get would throw.
    const auto* text = std::get_if<std::string>(&args[index]);
    return text ? *text : std::string();
}

int ProcessMessage::getInt(std::size_t index) const
{
    if (index >= args.size()) return 0;
    const auto* value = std::get_if<int>(&args[index]);
    return value ? *value : 0;
}

double ProcessMessage::getDouble(std::size_t index) const
{
    if (index >= args.size()) return 0.0;
    if (const auto* value = std::get_if<double>(&args[index])) return *value;
    // A list's int entry reads as a double too, as the page's numbers do.
    if (const auto* value = std::get_if<int>(&args[index])) return *value;
    return 0.0;
}

bool ProcessMessage::getBool(std::size_t index) const
{
    if (index >= args.size()) return false;
    const auto* value = std::get_if<bool>(&args[index]);
    return value && *value;
}

} // namespace orvane
