#pragma once
// A failure of the program's own state (an operation asked of data that
// cannot give it: no field frames to draw, an image that did not encode).
// Its text, wherever it is shown, is "Bad state: " followed by the message.
#include <stdexcept>
#include <string>

namespace corvane {

class StateError : public std::runtime_error {
 public:
  explicit StateError(const std::string& message) : std::runtime_error("Bad state: " + message), message_(message) {}
  // The message without the "Bad state: " in front.
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace corvane
