// A real temporary folder that a test works in, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace tarvelonix::testing {

class TempFolder {
 public:
  // Creates the folder; with enter, also makes it the working folder until
  // the object goes away (ledger names are typed relative to it).
  explicit TempFolder(bool enter = true);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;

  void WriteFile(std::string_view name, std::string_view bytes) const;
  std::string ReadFile(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // Names in the folder, sorted, joined by newlines: shows stray temporary files.
  std::string Listing() const;

 private:
  std::string path_;
  std::string previous_;
  bool entered_;
};

}  // namespace tarvelonix::testing
