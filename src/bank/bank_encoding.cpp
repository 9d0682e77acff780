// BankText::Decode: the file's bytes through iconv into fixed storage, or
// checked as UTF-8 where they are UTF-8 already.
#include "bank/bank_encoding.h"

#include <iconv.h>

#include <cerrno>

#include "text/text_field.h"

namespace tarvelonix {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleMark = "\xFF\xFE";
constexpr std::string_view Utf16BigMark = "\xFE\xFF";

// An open conversion, closed on every way out.
class Conversion {
 public:
  explicit Conversion(const std::string& from) : handle_(::iconv_open("UTF-8", from.c_str())) {}
  ~Conversion() {
    if (IsOpen()) ::iconv_close(handle_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return handle_; }

 private:
  iconv_t handle_;
};

// The line and column of the end of `text`, the way the CSV reader counts:
// CR LF, LF and a CR alone end a line, the UTF-8 mark takes no column.
FilePlace PlaceAtEnd(std::string_view text) {
  FilePlace place{1, 1};
  std::size_t lineStart = text.substr(0, Utf8Mark.size()) == Utf8Mark ? Utf8Mark.size() : 0;
  for (std::size_t i = lineStart; i < text.size(); ++i) {
    const bool crLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (text[i] == '\n' || (text[i] == '\r' && !crLf)) {
      ++place.line;
      lineStart = i + 1;
    }
  }
  place.column = static_cast<std::int32_t>(text.size() - lineStart + 1);
  return place;
}

}  // namespace

std::string EncodingFault(std::string_view encoding) {
  if (encoding.empty()) return "an encoding is named as iconv names it: latin1, cp1252, UTF-16";
  const Conversion conversion{std::string(encoding)};
  if (!conversion.IsOpen()) {
    return "an encoding this system does not convert from (iconv --list names those it does)";
  }
  return {};
}

std::string_view BankText::KeepReason(std::string_view reason) {
  const std::size_t length = std::min(reason.size(), reason_.size());
  std::copy_n(reason.begin(), length, reason_.begin());
  return {reason_.data(), length};
}

std::optional<CsvFault> BankText::Decode(std::string_view bytes, std::string_view encoding) {
  size_ = 0;
  std::string from(encoding);
  if (from.empty()) {
    if (bytes.substr(0, 2) == Utf16LittleMark && bytes.substr(0, 3) != Utf8Mark) {
      from = "UTF-16LE";
      bytes.remove_prefix(2);
    } else if (bytes.substr(0, 2) == Utf16BigMark) {
      from = "UTF-16BE";
      bytes.remove_prefix(2);
    }
  }
  if (from.empty()) {
    // UTF-8 as it stands: every byte a part of a whole character.
    for (std::size_t at = 0; at < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0) {
        return CsvFault{
            PlaceAtEnd(bytes.substr(0, at)),
            KeepReason(
                "a NUL byte: a UTF-16 file without its byte-order mark? name its encoding with "
                "--encoding UTF-16LE (or UTF-16BE)")};
      }
      if (byte < 0x80) {
        ++at;
        continue;
      }
      const std::size_t length = Utf8CharacterLength(bytes.substr(at));
      if (length == 0) {
        return CsvFault{
            PlaceAtEnd(bytes.substr(0, at)),
            KeepReason(
                "bytes that are not UTF-8: name the file's encoding with --encoding (latin1, "
                "cp1252, ...)")};
      }
      at += length;
    }
    if (bytes.size() > text_.size()) bytes = bytes.substr(0, text_.size());
    std::copy(bytes.begin(), bytes.end(), text_.begin());
    size_ = bytes.size();
    return std::nullopt;
  }
  const Conversion conversion(from);
  if (!conversion.IsOpen()) {
    return CsvFault{{1, 1}, KeepReason("--encoding " + from + ": " + EncodingFault(from))};
  }
  // iconv's own prototype takes the input as char**, never writing through it.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = text_.data();
  std::size_t outLeft = text_.size();
  const std::size_t done = ::iconv(conversion.Get(), &in, &inLeft, &out, &outLeft);
  size_ = text_.size() - outLeft;
  if (done == static_cast<std::size_t>(-1)) {
    const int number = errno;
    const std::string_view converted(text_.data(), size_);
    size_ = 0;
    return CsvFault{
        PlaceAtEnd(converted),
        KeepReason(number == E2BIG
                       ? "the file is larger than its converted text can be held"
                       : "bytes that are not " + from +
                             ": name the file's encoding with --encoding (latin1, cp1252, "
                             "UTF-16LE, ...)")};
  }
  return std::nullopt;
}

}  // namespace tarvelonix
