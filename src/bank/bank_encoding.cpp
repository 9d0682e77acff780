// BankText: the file's bytes through iconv a piece at a time (its state
// carried from one piece to the next), or checked as UTF-8 where they are
// UTF-8 already.
#include "bank/bank_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/text_field.h"

namespace tarvelonix {

BankText::BankText() = default;

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleMark = "\xFF\xFE";
constexpr std::string_view Utf16BigMark = "\xFE\xFF";
const iconv_t NoConversion = reinterpret_cast<iconv_t>(-1);

// The longest a character of any encoding takes.
constexpr std::size_t LongestCharacter = 8;

// The first bytes of a UTF-8 character whose rest is still to come: some
// continuation makes them whole (the second byte's range depends on the
// first: E0 A0, ED 80, F0 90, F4 80).
bool IsCutCharacter(std::string_view rest) {
  if (rest.size() >= 4) return false;
  for (const std::string_view more : {"\x80\x80\x80", "\x90\x80\x80", "\xA0\x80\x80"}) {
    const std::string whole = std::string(rest) + std::string(more.substr(rest.size() - 1));
    if (Utf8CharacterLength(whole) > rest.size()) return true;
  }
  return false;
}

}  // namespace

std::string EncodingFault(std::string_view encoding) {
  if (encoding.empty()) return "an encoding is named as iconv names it: latin1, cp1252, UTF-16";
  const iconv_t conversion = ::iconv_open("UTF-8", std::string(encoding).c_str());
  if (conversion == NoConversion) {
    return "an encoding this system does not convert from (iconv --list names those it does)";
  }
  ::iconv_close(conversion);
  return {};
}

void BankText::EndConversion() {
  if (conversion_ != nullptr) ::iconv_close(static_cast<iconv_t>(conversion_));
  conversion_ = nullptr;
}

void BankText::Begin(ByteSource& bytes, std::string_view encoding) {
  EndConversion();
  bytes_ = &bytes;
  encodingSize_ = std::min(encoding.size(), encoding_.size());
  std::copy_n(encoding.data(), encodingSize_, encoding_.data());
  started_ = false;
  converting_ = false;
  bytesEnded_ = false;
  inStart_ = inEnd_ = 0;
  fault_.reset();
  pending_.reset();
}

// More bytes from the source after those waiting; false when it stopped.
bool BankText::Fill() {
  if (inStart_ > 0) {
    std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
    inEnd_ -= inStart_;
    inStart_ = 0;
  }
  while (!bytesEnded_ && inEnd_ + BankReadBytes <= in_.size()) {
    const std::optional<std::string_view> piece = bytes_->NextBytes();
    if (!piece) return false;
    if (piece->empty()) {
      bytesEnded_ = true;
      break;
    }
    // A piece is at most BankReadBytes, so it always fits after the bytes
    // that wait.
    std::memcpy(in_.data() + inEnd_, piece->data(), piece->size());
    inEnd_ += piece->size();
    // The first piece is made long enough to show a byte-order mark.
    if (started_ || inEnd_ >= Utf8Mark.size()) break;
  }
  return true;
}

// The text up to a byte not of the encoding is handed on first, and the
// fault only at the next call: the reader tells whatever fault of its own
// comes earlier in the file, however the bytes were cut into pieces.
std::optional<std::string_view> BankText::StopAfter(std::string_view text,
                                                    const std::string& reason) {
  const std::size_t size = std::min(reason.size(), reason_.size());
  std::copy_n(reason.data(), size, reason_.data());
  pending_ = CsvFault{{}, std::string_view(reason_.data(), size)};
  bytesEnded_ = true;
  inStart_ = inEnd_ = 0;
  if (!text.empty()) return text;
  fault_ = std::exchange(pending_, std::nullopt);
  return std::nullopt;
}

namespace {

// The encoding a file's byte-order mark says, where the one --encoding names
// cannot be it; empty else. Converted from the name given, UTF-8's mark
// would stand before the header's first name (as "\xC3\xAF\xC2\xBB\xC2\xBF" from
// latin1) and hide it.
std::string_view MarkBelies(std::string_view bytes, std::string_view encoding) {
  std::string name;
  for (const char c : encoding.substr(0, 16)) {
    if (c == '-' || c == '_') continue;
    name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  const auto startsWith = [&name](std::string_view start) {
    return name.compare(0, start.size(), start) == 0;
  };
  if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) return startsWith("utf8") ? "" : "UTF-8";
  if (bytes.substr(0, 2) == Utf16LittleMark || bytes.substr(0, 2) == Utf16BigMark) {
    const bool wide =
        startsWith("utf16") || startsWith("utf32") || startsWith("ucs") || startsWith("unicode");
    return wide ? "" : "UTF-16";
  }
  return "";
}

}  // namespace

std::optional<std::string_view> BankText::NextText() {
  // A piece may convert to nothing (a character cut by its end): the next
  // one is read then, so that an empty piece always means the end.
  for (;;) {
    const std::optional<std::string_view> text = Step();
    if (!text || !text->empty() || (bytesEnded_ && inStart_ == inEnd_)) return text;
  }
}

std::optional<std::string_view> BankText::Step() {
  if (pending_) fault_ = std::exchange(pending_, std::nullopt);
  if (fault_) return std::nullopt;
  if (!Fill()) return std::nullopt;
  std::string_view bytes(in_.data() + inStart_, inEnd_ - inStart_);
  if (!started_) {
    started_ = true;
    std::string from = Encoding();
    if (const std::string_view marked = MarkBelies(bytes, from); !from.empty() && !marked.empty()) {
      return StopAfter({}, "the byte-order mark of a " + std::string(marked) + " file, not of " +
                               from + ": read it without --encoding");
    }
    if (from.empty()) {
      if (bytes.substr(0, 2) == Utf16LittleMark && bytes.substr(0, 3) != Utf8Mark) {
        from = "UTF-16LE";
        inStart_ += 2;
      } else if (bytes.substr(0, 2) == Utf16BigMark) {
        from = "UTF-16BE";
        inStart_ += 2;
      }
    }
    if (!from.empty()) {
      const iconv_t conversion = ::iconv_open("UTF-8", from.c_str());
      if (conversion == NoConversion) {
        return StopAfter({}, "--encoding " + from + ": " + EncodingFault(from));
      }
      conversion_ = conversion;
      converting_ = true;
      encodingSize_ = std::min(from.size(), encoding_.size());
      std::copy_n(from.data(), encodingSize_, encoding_.data());
    }
    bytes = std::string_view(in_.data() + inStart_, inEnd_ - inStart_);
  }
  if (bytes.empty()) return std::string_view();
  if (!converting_) {
    // UTF-8 as it stands: every byte a part of a whole character; one cut by
    // the end of the piece waits for the rest of it.
    std::size_t at = 0;
    while (at < bytes.size()) {
      // Eight bytes at a time while they are ASCII and none of them NUL.
      constexpr std::uint64_t High = 0x8080808080808080U;
      constexpr std::uint64_t Low = 0x0101010101010101U;
      std::uint64_t word = 0;
      while (at + sizeof word <= bytes.size()) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & High) != 0 || ((word - Low) & ~word & High) != 0) break;
        at += sizeof word;
      }
      if (at == bytes.size()) break;
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0) {
        return StopAfter(
            bytes.substr(0, at),
            "a NUL byte: a UTF-16 file without its byte-order mark? name its encoding with "
            "--encoding UTF-16LE (or UTF-16BE)");
      }
      if (byte < 0x80) {
        ++at;
        continue;
      }
      const std::size_t length = Utf8CharacterLength(bytes.substr(at));
      if (length == 0) {
        if (!bytesEnded_ && IsCutCharacter(bytes.substr(at))) break;
        return StopAfter(
            bytes.substr(0, at),
            "bytes that are not UTF-8: name the file's encoding with --encoding (latin1, "
            "cp1252, ...)");
      }
      at += length;
    }
    inStart_ += at;
    // Handed on where they stand: they wait there until the reader asks for
    // the next piece.
    return bytes.substr(0, at);
  }
  // iconv's own prototype takes the input as char**, never writing through it.
  char* in = in_.data() + inStart_;
  std::size_t inLeft = bytes.size();
  char* out = out_.data();
  std::size_t outLeft = out_.size();
  const std::size_t done = ::iconv(static_cast<iconv_t>(conversion_), &in, &inLeft, &out, &outLeft);
  const int number = errno;
  inStart_ = static_cast<std::size_t>(in - in_.data());
  const std::string_view converted(out_.data(), out_.size() - outLeft);
  if (done == static_cast<std::size_t>(-1)) {
    // A character cut by the end of the piece, or a full output, is
    // carried on to the next piece; only a byte that is no character, or
    // a file that ends inside one, stops the text.
    const bool goesOn =
        number == E2BIG || (number == EINVAL && !bytesEnded_ && inLeft < LongestCharacter);
    if (!goesOn) {
      return StopAfter(
          converted,
          "bytes that are not " + Encoding() +
              ": name the file's encoding with --encoding (latin1, cp1252, UTF-16LE, ...)");
    }
  }
  return converted;
}

}  // namespace tarvelonix
