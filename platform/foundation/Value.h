#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ns {

class Value;

using Bytes = std::vector<std::uint8_t>;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

// One value type for property-list-like data: dictionaries, user info, metadata values,
// property lists and user defaults. A default-constructed value is null (nil).
class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Array, Dictionary>;

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool b)
        : m_storage(b)
    {
    }
    Value(int i)
        : m_storage(static_cast<std::int64_t>(i))
    {
    }
    Value(unsigned i)
        : m_storage(static_cast<std::int64_t>(i))
    {
    }
    Value(long i)
        : m_storage(static_cast<std::int64_t>(i))
    {
    }
    Value(long long i)
        : m_storage(static_cast<std::int64_t>(i))
    {
    }
    Value(unsigned long i)
        : m_storage(static_cast<std::int64_t>(i))
    {
    }
    Value(double d)
        : m_storage(d)
    {
    }
    Value(float f)
        : m_storage(static_cast<double>(f))
    {
    }
    Value(const char* s)
        : m_storage(std::string(s))
    {
    }
    Value(std::string s)
        : m_storage(std::move(s))
    {
    }
    Value(std::string_view s)
        : m_storage(std::string(s))
    {
    }
    Value(Bytes b)
        : m_storage(std::move(b))
    {
    }
    Value(Array a)
        : m_storage(std::move(a))
    {
    }
    Value(Dictionary d)
        : m_storage(std::move(d))
    {
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_storage); }
    bool isBool() const { return std::holds_alternative<bool>(m_storage); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_storage); }
    bool isReal() const { return std::holds_alternative<double>(m_storage); }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return std::holds_alternative<std::string>(m_storage); }
    bool isBytes() const { return std::holds_alternative<Bytes>(m_storage); }
    bool isArray() const { return std::holds_alternative<Array>(m_storage); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(m_storage); }

    // Typed readings: absent when the value holds another kind. Numbers read across
    // integer and real; a flag reads as a number 0 or 1.
    std::optional<bool> asBool() const
    {
        if (auto* b = std::get_if<bool>(&m_storage))
            return *b;
        if (auto n = asDouble())
            return *n != 0.0;
        return std::nullopt;
    }
    std::optional<std::int64_t> asInteger() const
    {
        if (auto* i = std::get_if<std::int64_t>(&m_storage))
            return *i;
        if (auto* d = std::get_if<double>(&m_storage))
            return static_cast<std::int64_t>(*d);
        if (auto* b = std::get_if<bool>(&m_storage))
            return *b ? 1 : 0;
        return std::nullopt;
    }
    std::optional<double> asDouble() const
    {
        if (auto* d = std::get_if<double>(&m_storage))
            return *d;
        if (auto* i = std::get_if<std::int64_t>(&m_storage))
            return static_cast<double>(*i);
        if (auto* b = std::get_if<bool>(&m_storage))
            return *b ? 1.0 : 0.0;
        return std::nullopt;
    }
    const std::string* asString() const { return std::get_if<std::string>(&m_storage); }
    const Bytes* asBytes() const { return std::get_if<Bytes>(&m_storage); }
    const Array* asArray() const { return std::get_if<Array>(&m_storage); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&m_storage); }
    Array* asArray() { return std::get_if<Array>(&m_storage); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&m_storage); }

    // Dictionary lookup: a null value when this is not a dictionary or the key is missing.
    const Value& operator[](const std::string& key) const
    {
        static const Value null;
        if (auto* d = asDictionary()) {
            auto it = d->find(key);
            if (it != d->end())
                return it->second;
        }
        return null;
    }

    const Storage& storage() const { return m_storage; }

    bool operator==(const Value& other) const = default;

private:
    Storage m_storage;
};

// A printed description in the platform's style: ( a, b ) for arrays, { key = value; } for
// dictionaries, <hex> for bytes. Used for log lines that print a collection.
std::string describe(const Value&);

}
