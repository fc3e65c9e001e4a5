// Where a split's results go. The splitting logic knows nothing of its host: its caller
// passes it an output that stores each finished message and shows the outcome to the user.
// The plug-in's output appends to the host's current folder and shows message boxes; the
// tests, the fuzzer and the benchmarks record what they are given.
#pragma once

#include <string_view>

// The icon an outcome is shown with.
enum class OutcomeIcon { kInformation, kWarning, kError };

// One outcome: NUL-terminated Shift-JIS texts.
struct Outcome {
  const char* title;
  const char* text;
  OutcomeIcon icon;
};

class SplitOutput {
 public:
  // Stores one finished message; its NUL follows message.end(). Returns whether it was
  // stored. A refused message is the output's to report: the split goes on with the next
  // one, and the count includes the refused one.
  virtual bool Store(std::string_view message) = 0;

  // Shows the outcome of the split: once, unless the message has no empty line to cut its
  // header from its body.
  virtual void Show(const Outcome& outcome) = 0;

 protected:
  ~SplitOutput() = default;
};
