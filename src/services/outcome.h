#pragma once
// How an asynchronous operation of the services ends: with a value or with the
// exception it failed with, handed to the caller's completion function. The
// exception travels unchanged, so a caller can tell an AuthException from a
// type error and shows its text form either way.
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <QString>

namespace corvane {

// The text form of an exception: its message ("Unknown error" for anything
// that is not a std::exception).
inline QString errorText(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

template <typename T>
class Outcome {
 public:
  static Outcome success(T value) { return Outcome(std::move(value), nullptr); }
  static Outcome failure(std::exception_ptr error) { return Outcome(std::nullopt, std::move(error)); }
  template <typename E>
  static Outcome failure(E exception) {
    return failure(std::make_exception_ptr(std::move(exception)));
  }

  bool ok() const { return !error_; }
  // Only in a successful outcome.
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const std::exception_ptr& error() const { return error_; }
  QString errorText() const { return corvane::errorText(error_); }
  // The value, or the failure thrown again.
  const T& get() const {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }

 private:
  Outcome(std::optional<T> value, std::exception_ptr error) : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::exception_ptr error_;
};

template <>
class Outcome<void> {
 public:
  static Outcome success() { return Outcome(nullptr); }
  static Outcome failure(std::exception_ptr error) { return Outcome(std::move(error)); }
  template <typename E>
  static Outcome failure(E exception) {
    return failure(std::make_exception_ptr(std::move(exception)));
  }

  bool ok() const { return !error_; }
  const std::exception_ptr& error() const { return error_; }
  QString errorText() const { return corvane::errorText(error_); }
  void get() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  explicit Outcome(std::exception_ptr error) : error_(std::move(error)) {}
  std::exception_ptr error_;
};

template <typename T>
using Done = std::function<void(Outcome<T>)>;

// Runs `f` and gives its value, or the exception it threw, as an outcome.
template <typename F>
auto outcomeOf(F&& f) -> Outcome<decltype(f())> {
  using T = decltype(f());
  try {
    if constexpr (std::is_void_v<T>) {
      f();
      return Outcome<void>::success();
    } else {
      return Outcome<T>::success(f());
    }
  } catch (...) {
    return Outcome<T>::failure(std::current_exception());
  }
}

}  // namespace corvane
