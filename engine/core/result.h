/*
 * The implicit constructors let a function return a plain value or an Error directly, and the
 * caller tests ok() before reading value().
 */
#pragma once
// Data and I/O errors travel as values: a Result holds either a value or an Error message.
#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace rp {

// A type of its own, so that Result<std::string> can tell a message from a value.
struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error.message)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() {
    assert(ok() && "Result::value() on an error: test ok() first");
    return *value_;
  }
  const T& value() const {
    assert(ok() && "Result::value() on an error: test ok() first");
    return *value_;
  }
  const std::string& error() const { return error_; }

 private:
  // Empty means failure, so T needs no default constructor.
  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : failed_(true), error_(std::move(error.message)) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  // A separate flag, so an Error with an empty message still counts as failure.
  bool failed_ = false;
  std::string error_;
};

}  // namespace rp
