#pragma once
// Error kinds of the system. Each is its own class so callers and tests can tell them apart.

#include <stdexcept>
#include <string>

namespace corvalo {

// An error that carries only its message; the tag makes each kind its own class.
template <typename Tag>
class MessageError : public std::runtime_error {
public:
    explicit MessageError(const std::string& message) : std::runtime_error(message) {}
};

// Misuse and bad data: a fixed text followed by the offending name or value.
using RuntimeError = MessageError<struct RuntimeErrorTag>;
// A configuration key path with a missing member: the path followed by " does not exist.".
using ConfigPathError = MessageError<struct ConfigPathErrorTag>;
// A value of the right type but out of its allowed range or form.
using ValueError = MessageError<struct ValueErrorTag>;
// A value of the wrong type.
using TypeError = MessageError<struct TypeErrorTag>;

// A look-up by name in a table that lacks the name; carries the name.
class MissingKeyError : public std::runtime_error {
public:
    explicit MissingKeyError(const std::string& key) : std::runtime_error(key), key_(key) {}
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

// A failed assertion; carries a message only where one is specified.
class AssertionFailure : public std::runtime_error {
public:
    AssertionFailure() : std::runtime_error("") {}
    explicit AssertionFailure(const std::string& message) : std::runtime_error(message) {}
};

// An abstract operation that a subclass does not provide; no message.
class NotImplementedError : public std::runtime_error {
public:
    NotImplementedError() : std::runtime_error("") {}
};

}  // namespace corvalo
