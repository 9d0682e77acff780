// What the fuzz targets share: the property check, a private scratch folder per
// process, and the line rules of the console and of a ledger file written out
// a second time, plainly, to check the real ones against.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_field.h"

namespace tarvelonix::fuzzing {

// A broken property is a crash, so that libFuzzer keeps the input that broke it.
[[noreturn]] inline void PropertyFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\n%s:%d: property does not hold: %s\n", file, line, what);
  std::abort();
}

#define TARVELONIX_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0) \
               : ::tarvelonix::fuzzing::PropertyFailed(#condition, __FILE__, __LINE__))

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One folder per fuzzing process, made on first use under /tmp and removed with
// its files when the process ends normally. Its path is the real one (links
// resolved), as the file layer sees it after realpath.
class ScratchFolder {
 public:
  static ScratchFolder& Get() {
    static ScratchFolder* folder = new ScratchFolder();
    return *folder;
  }

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Every file in the folder goes; the folder stays for the next input.
  void Clear() const { RemoveFiles(path_); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path_.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
  }

  void WriteFile(std::string_view name, std::string_view bytes) const {
    const int fd = ::open(PathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) PropertyFailed("the scratch file can be written", __FILE__, __LINE__);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) PropertyFailed("the scratch file can be written", __FILE__, __LINE__);
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  // The bytes of a file, or false when it cannot be opened.
  bool ReadFile(std::string_view name, std::string& bytes) const {
    bytes.clear();
    const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
  }

 private:
  ScratchFolder() {
    RemoveFoldersOfEndedRuns();
    std::string pattern = std::string(Prefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) PropertyFailed("mkdtemp", __FILE__, __LINE__);
    char real[4096];
    if (::realpath(pattern.c_str(), real) == nullptr) {
      PropertyFailed("realpath", __FILE__, __LINE__);
    }
    path_ = real;
    std::atexit([] {
      Get().Clear();
      ::rmdir(Get().Path().c_str());
    });
  }

  static constexpr std::string_view Folder = "/tmp";
  static constexpr std::string_view Prefix = "/tmp/tarvelonix-fuzz-";

  static void RemoveFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) ::unlink((folder + "/" + name).c_str());
  }

  // A process that crashed or timed out never got to remove its folder; the
  // folder names its process, so the next run can tell it has ended.
  static void RemoveFoldersOfEndedRuns() {
    DIR* dir = ::opendir(std::string(Folder).c_str());
    if (dir == nullptr) return;
    const std::string_view stem = Prefix.substr(Folder.size() + 1);
    std::vector<std::string> ended;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name.substr(0, stem.size()) != stem) continue;
      const long pid = std::strtol(entry->d_name + stem.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        ended.emplace_back(std::string(Folder) + "/" + std::string(name));
      }
    }
    ::closedir(dir);
    for (const std::string& folder : ended) {
      RemoveFiles(folder);
      ::rmdir(folder.c_str());
    }
  }

  std::string path_;
};

// The lines a console hands out, in full (the field a line fills keeps its
// first characters): a line ends at LF, or at CR together with everything up
// to and including the next LF; the input has ended when nothing is left or
// when the line's last character before its end is Ctrl-Z.
inline std::vector<std::string> ConsoleLines(std::string_view typed) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < typed.size()) {
    const std::size_t end = typed.find_first_of("\r\n", at);
    std::string line(typed.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) {
      at = typed.size();
    } else if (typed[end] == '\n') {
      at = end + 1;
    } else {
      const std::size_t feed = typed.find('\n', end);
      at = feed == std::string_view::npos ? typed.size() : feed + 1;
    }
    if (!line.empty() && line.back() == '\x1a') break;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The lines of a ledger file, in full: the same line ends as the console's,
// where Ctrl-Z and NUL bytes at the very end of the file are no content and a
// Ctrl-Z inside is a character like any other.
inline std::vector<std::string> FileLines(std::string_view bytes) {
  std::size_t contentEnd = bytes.size();
  while (contentEnd > 0 && (bytes[contentEnd - 1] == '\x1a' || bytes[contentEnd - 1] == '\0')) {
    --contentEnd;
  }
  bytes = bytes.substr(0, contentEnd);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    lines.emplace_back(bytes.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    if (bytes[end] == '\n') {
      at = end + 1;
    } else {
      const std::size_t feed = bytes.find('\n', end);
      at = feed == std::string_view::npos ? bytes.size() : feed + 1;
    }
  }
  return lines;
}

// A text cut or blank-filled to a field's length, as every field is filled.
inline std::string Filled(std::string_view text, std::size_t length) {
  std::string field(text.substr(0, length));
  field.resize(length, ' ');
  return field;
}

// A typed line as its field takes it: cut before a UTF-8 character that would
// not fit whole, then blank-filled.
inline std::string TypedField(std::string_view text, std::size_t length) {
  return Filled(text.substr(0, std::min(text.size(), WholeCharacterCut(text, length))), length);
}

}  // namespace tarvelonix::fuzzing
