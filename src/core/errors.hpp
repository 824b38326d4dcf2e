#pragma once
// Error kinds of the system. Each is its own class so callers and tests can tell them apart.

#include <stdexcept>
#include <string>

namespace corvalo {

// Base of every kind: its message, and where in the data files it arose once a caller that knows
// says so. Rethrowing with `throw;` keeps the kind, so locating never changes what callers catch.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}

    // The kind in words, for the line a person reads.
    virtual const char* kind() const = 0;

    // Records the data file (a name such as "events.json") and, when not empty, the key path of the
    // value concerned. What an inner caller recorded stays; an error already located in another
    // file keeps that location whole.
    void locate(const std::string& data_file, const std::string& key_path = "");

    const std::string& data_file() const { return data_file_; }
    const std::string& key_path() const { return key_path_; }

private:
    std::string data_file_;
    std::string key_path_;
};

// An error that carries only its message; the tag names the kind and makes it its own class.
template <typename Tag>
class MessageError : public Error {
public:
    explicit MessageError(const std::string& message) : Error(message) {}
    const char* kind() const override { return Tag::kind; }
};

struct RuntimeErrorTag {
    static constexpr const char* kind = "error";
};
struct ConfigPathErrorTag {
    static constexpr const char* kind = "missing key path";
};
struct ValueErrorTag {
    static constexpr const char* kind = "invalid value";
};
struct TypeErrorTag {
    static constexpr const char* kind = "wrong type";
};

// Misuse and bad data: a fixed text followed by the offending name or value.
using RuntimeError = MessageError<RuntimeErrorTag>;
// A configuration key path with a missing member: the path followed by " does not exist.".
using ConfigPathError = MessageError<ConfigPathErrorTag>;
// A value of the right type but out of its allowed range or form.
using ValueError = MessageError<ValueErrorTag>;
// A value of the wrong type.
using TypeError = MessageError<TypeErrorTag>;

// A look-up by name in a table that lacks the name; carries the name.
class MissingKeyError : public Error {
public:
    explicit MissingKeyError(const std::string& key) : Error(key), key_(key) {}
    const char* kind() const override { return "missing key"; }
    const std::string& key() const { return key_; }

    // What the key names ("mode", "module", "event"), when it is a name the data chose rather
    // than a member the program needs; set once.
    MissingKeyError& naming(const std::string& subject);
    const std::string& subject() const { return subject_; }

private:
    std::string key_;
    std::string subject_;
};

// A failed assertion; carries a message only where one is specified.
class AssertionFailure : public Error {
public:
    AssertionFailure() : Error("") {}
    explicit AssertionFailure(const std::string& message) : Error(message) {}
    const char* kind() const override { return "assertion failure"; }
};

// An abstract operation that a subclass does not provide; no message.
class NotImplementedError : public Error {
public:
    NotImplementedError() : Error("") {}
    const char* kind() const override { return "not implemented"; }
};

// The error, located in the data file (and key path, when not empty), for a throw expression.
template <typename Kind>
Kind located(Kind error, const std::string& data_file, const std::string& key_path = "") {
    error.locate(data_file, key_path);
    return error;
}

// Calls work(); an Error escaping it is located in the data file (and key path, when not empty)
// and rethrown as it is.
template <typename Work>
decltype(auto) located_in(const std::string& data_file, const std::string& key_path, Work&& work) {
    try {
        return work();
    } catch (Error& error) {
        error.locate(data_file, key_path);
        throw;
    }
}

}  // namespace corvalo
