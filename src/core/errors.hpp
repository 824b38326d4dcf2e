#pragma once
// Error kinds of the system. Each is its own class so callers and tests can tell them apart.

#include <stdexcept>
#include <string>

namespace corvalo {

// Misuse and bad data: a fixed text followed by the offending name or value.
class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(const std::string& message) : std::runtime_error(message) {}
};

// A configuration key path with a missing member: the path followed by " does not exist.".
class ConfigPathError : public std::runtime_error {
public:
    explicit ConfigPathError(const std::string& message) : std::runtime_error(message) {}
};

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

// A value of the right type but out of its allowed range or form.
class ValueError : public std::runtime_error {
public:
    explicit ValueError(const std::string& message) : std::runtime_error(message) {}
};

// A value of the wrong type.
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace corvalo
