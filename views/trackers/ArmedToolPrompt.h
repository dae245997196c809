#pragma once
// A tool armed by a command rather than chosen by the user (placing a linked table): its tracker
// says what the next click in the world will do, and the world's window shows that on the status
// line while the pointer is over the world.

#include <string>

class TArmedToolPrompt {
 public:
  virtual std::string ArmedPrompt() const = 0;

 protected:
  ~TArmedToolPrompt() = default;
};
