#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// The per-user settings key below the window toolkit: the registry on Windows,
// one typed file per key elsewhere. Texts are UTF-8.
namespace registry {

enum class Root { CurrentUser };

enum class ValueType { String, ExpandString, DWord, Other };

struct Value {
    ValueType type = ValueType::String;
    std::string text;        // String, ExpandString
    std::int32_t number = 0; // DWord
    std::string otherType;   // Other: the type as found, kept so it can be written back
};

// A setting that cannot be used: a value of the wrong type (the message names
// the value), or the store itself failing (StoreError).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store as a whole cannot be opened, read or written: where names the
// file (or the registry key), reason is the system's own words.
class StoreError : public Error {
public:
    enum class Operation { Open, Read, Write };
    StoreError(Operation operation, std::string where, std::string reason)
        : Error(Verb(operation) + " the settings in " + where + ": " + reason), operation(operation),
          where(std::move(where)), reason(std::move(reason))
    {
    }
    Operation operation;
    std::string where;
    std::string reason;

private:
    static std::string Verb(Operation operation)
    {
        switch (operation) {
        case Operation::Open:
            return "Cannot use";
        case Operation::Read:
            return "Cannot read";
        case Operation::Write:
            break;
        }
        return "Cannot write";
    }
};

class Key {
public:
    virtual ~Key() = default;
    // Each raises StoreError when the store cannot be read or written.
    virtual bool Exists(const std::string &name) = 0;
    virtual std::optional<Value> Read(const std::string &name) = 0;
    virtual void Write(const std::string &name, const Value &value) = 0;
};

// Opens the key, creating it and every missing parent; raises StoreError
// when that is impossible. storeFolder is where file-backed keys live; the
// registry backend does not use it.
std::unique_ptr<Key> OpenKey(Root root, const std::string &keyPath, const std::string &storeFolder);

} // namespace registry
