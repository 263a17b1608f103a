// The outcome of an operation that can fail: success, or the reason in
// plain words for the person at the kiosk. Every file, printer and
// settings operation reports this way; nothing keeps a last error.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  static Status failure(std::string why) { return Status(std::move(why)); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // The reason of a failure; empty on success.
  const std::string& why() const { return why_; }

 private:
  explicit Status(std::string why) : ok_(false), why_(std::move(why)) {}
  bool ok_ = true;
  std::string why_;
};

// A value, or the reason there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}    // NOLINT: a value converts on return
  Result(Status failure) : why_(failure.why()) {}  // NOLINT: so does a failure

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& why() const { return why_; }
  // The failure alone, to pass on.
  Status status() const { return ok() ? Status() : Status::failure(why_); }

 private:
  std::optional<T> value_;
  std::string why_;
};

}  // namespace platform
