#pragma once
// A value or an error: the native side returns failures, it does not throw them.
#include <string>
#include <utility>
#include <variant>

namespace ludora {

// What went wrong, for callers that act on a failure; the text is for people and logs.
enum class ErrorKind {
  other,  // a failure no caller tells apart from the rest
  // An HTTP exchange:
  building,  // the request cannot be built; nothing was sent
  sending,   // connecting or sending failed; no answer arrived
  redirect,  // more than ten redirects
  timeout,   // a time limit ran out before the answer's head arrived
  body,      // the answer's body could not be read: broken off, stalled or timed out, or past body_limit
  // A step on files, folders, processes or the stores:
  not_found,  // nothing is where it was looked for
  exists,     // something is already where a new entry was to be made
  refused,    // there, but not to be used: another user's, open to others' writes, of another kind, no permission
  io,         // reading, writing or another system call failed
  invalid,    // the request names nothing that can be: a bad name, no folder to look in
};

struct Error {
  std::string text;
  ErrorKind kind = ErrorKind::other;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& value() const& { return std::get<0>(state_); }
  const std::string& error() const { return failure().text; }
  const Error& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_.text; }
  const Error& failure() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace ludora
