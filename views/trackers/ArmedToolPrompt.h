#pragma once
// A tool armed by a command rather than chosen by the user (placing a linked table): its tracker
// says what the next click in the world will do, and the world's window shows that on the status
// line while the pointer is over the world, and Escape gives the tool up.

#include <string>

class TWorldDoc;

class TArmedToolPrompt {
 public:
  virtual std::string ArmedPrompt() const = 0;

 protected:
  ~TArmedToolPrompt() = default;
};

// Escape's answer in a world's window: a tool armed by a command goes back to the selection
// tool and the status line forgets its prompt. False when no such tool is armed.
bool GiveUpArmedTool(TWorldDoc& world);
