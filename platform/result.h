#pragma once
// What a core function that can fail for a reason gives back: its value, or
// a Failure saying why (the error code, and where it applies the file, the
// offset and the field). The front ends turn a Failure into the text they
// show, with their own line ends; the core formats no message for it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace wexo {

struct Failure {
  uint32_t code = 0;    // the Windows-style error code (platform/last_error)
  std::string file;     // the file it concerns, as its reader names it; may be empty
  uint64_t offset = 0;  // where in that file, when `field` is set
  std::string field;    // the field found wrong there; empty when no field is at fault
  std::string text;     // what is wrong, in words, without line ends; may be empty
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_held(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : m_held(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return m_held.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() { return std::get<0>(m_held); }
  const T& value() const { return std::get<0>(m_held); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; only when !ok().
  const Failure& failure() const { return std::get<1>(m_held); }

 private:
  std::variant<T, Failure> m_held;
};

// A function that gives nothing but can fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : m_failure(std::move(failure)) {}

  bool ok() const { return !m_failure; }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const { return *m_failure; }

 private:
  std::optional<Failure> m_failure;
};

}  // namespace wexo
