// The name of an opening whose given name is blank: from the command line,
// else asked for on the console.
#pragma once

#include <cstddef>

namespace tarvelonix {

class Console;

inline constexpr std::size_t MaxFileNameLength = 81;
inline constexpr std::size_t ArgumentNameLength = 80;
inline constexpr std::size_t PromptedNameLength = 79;

// Command-line arguments, each serving once as the name of an opening whose
// given name is blank. Given without the program's own name: (argc - 1, argv + 1).
class CommandArguments {
 public:
  CommandArguments() = default;
  CommandArguments(int count, const char* const* values) : count_(count), values_(values) {}
  // The next unused argument, or nullptr when none is left.
  const char* TakeNext();

 private:
  int count_ = 0;
  const char* const* values_ = nullptr;
  int next_ = 0;
};

// What the file layer calls for a name left blank.
class MissingNames {
 public:
  // Writes the name for `unit` into `name` and returns its length, never 0.
  virtual std::size_t Ask(int unit, char (&name)[MaxFileNameLength]) = 0;

 protected:
  ~MissingNames() = default;
};

// Supplies the name for an opening whose name is blank: the next command-line
// argument, otherwise the "File name missing or blank" prompt on the console.
// Writes the name into `name` and returns its length. The end of console input
// while asking is a fatal stop (EndOfFile, "READ", "CON").
std::size_t AskMissingFileName(Console& console, CommandArguments& arguments, int unit,
                               char (&name)[MaxFileNameLength]);

// The program's missing names: the arguments first, then the console's prompt.
class ArgumentsThenPrompt final : public MissingNames {
 public:
  ArgumentsThenPrompt(Console& console, CommandArguments arguments)
      : console_(console), arguments_(arguments) {}
  std::size_t Ask(int unit, char (&name)[MaxFileNameLength]) override {
    return AskMissingFileName(console_, arguments_, unit, name);
  }

 private:
  Console& console_;
  CommandArguments arguments_;
};

}  // namespace tarvelonix
