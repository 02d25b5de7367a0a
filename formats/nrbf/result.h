#pragma once
// A value or an error message: how every data error of the level files reaches the caller.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace rp::nrbf {

struct Error {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() {
    assert(Ok() && "check Ok() before taking the value of a Result");
    return std::get<0>(state_);
  }
  const T& Value() const {
    assert(Ok() && "check Ok() before taking the value of a Result");
    return std::get<0>(state_);
  }
  const std::string& Message() const {
    assert(!Ok() && "Message() is only meaningful for a failed Result");
    return std::get<1>(state_).message;
  }

 private:
  std::variant<T, Error> state_;
};

}  // namespace rp::nrbf
