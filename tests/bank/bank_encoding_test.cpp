// A bank file's text in UTF-8: converted from the encoding named or shown
// by a byte-order mark, or checked as it stands; every byte that is not of
// the encoding refused where it stands, never dropped; the same whichever
// way the bytes are cut into pieces, a character or a CR LF cut in two.
#include "bank/bank_encoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvelonix {
namespace {

// The pieces the bytes are handed on in: one byte, two, three, seven, a
// read buffer's worth.
constexpr std::size_t PieceSizes[] = {1, 2, 3, 7, BankReadBytes};

// The text of the bytes, read `piece` bytes at a time.
std::string Decode(BankText& text, const std::string& bytes, const char* encoding,
                   std::size_t piece) {
  HeldBytes held(bytes, piece);
  text.Begin(held, encoding);
  std::string decoded;
  for (std::optional<std::string_view> next = text.NextText(); next && !next->empty();
       next = text.NextText()) {
    decoded.append(*next);
  }
  const std::optional<CsvFault> fault = text.StopFault();
  EXPECT_FALSE(fault) << fault->reason;
  return decoded;
}

// Where the reading of the rows finds the text stopped, and why.
CsvFault FaultOf(BankText& text, const std::string& bytes, const char* encoding,
                 std::size_t piece) {
  static const auto table = std::make_unique<CsvTable>();
  HeldBytes held(bytes, piece);
  text.Begin(held, encoding);
  const std::optional<CsvFault> read = table->Read(text, {}, nullptr);
  const std::optional<CsvFault> stop = text.StopFault();
  if (!read || !read->sourceStopped || !stop) {
    ADD_FAILURE() << "the text did not stop";
    return {};
  }
  return CsvFault{read->place, stop->reason};
}

TEST(BankEncoding, ConvertsEachEncodingToTheSameText) {
  if (!EncodingFault("cp1252").empty()) GTEST_SKIP() << "this system's iconv lacks cp1252";
  struct Case {
    const char* name;
    std::string bytes;
    const char* encoding;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8 as it stands, its mark kept",
       "\xEF\xBB\xBF"
       "D\xC3\x89P\xC3\x94T\n",
       "",
       "\xEF\xBB\xBF"
       "D\xC3\x89P\xC3\x94T\n"},
      {"Latin-1 accented letters",
       "D\xC9P\xD4T;R\xFC"
       "ck\n",
       "latin1",
       "D\xC3\x89P\xC3\x94T;R\xC3\xBC"
       "ck\n"},
      {"Windows-1252's euro sign", "\x80 12,50\n", "cp1252", "\xE2\x82\xAC 12,50\n"},
      {"UTF-16 little-endian by its mark",
       std::string("\xFF\xFE"
                   "D\0\xC9\0\n\0",
                   8),
       "", "D\xC3\x89\n"},
      {"UTF-16 big-endian by its mark", std::string("\xFE\xFF\0D\0\xC9\0\n", 8), "", "D\xC3\x89\n"},
      {"UTF-16 named, without a mark",
       std::string("1\0,\0"
                   "2\0",
                   6),
       "UTF-16LE", "1,2"},
  };
  const auto text = std::make_unique<BankText>();
  for (const Case& c : cases) {
    for (const std::size_t piece : PieceSizes) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(Decode(*text, c.bytes, c.encoding, piece), c.text);
    }
  }
}

TEST(BankEncoding, RefusesEveryByteNotOfTheEncodingWhereItStands) {
  if (!EncodingFault("cp1252").empty()) GTEST_SKIP() << "this system's iconv lacks cp1252";
  struct Case {
    const char* name;
    std::string bytes;
    const char* encoding;
    FilePlace place;
    std::string reason;
  };
  const Case cases[] = {
      {"Latin-1 read as UTF-8",
       "Date,Text\r\n1,D\xC9P\xD4T\n",
       "",
       {2, 4},
       "bytes that are not UTF-8: name the file's encoding with --encoding (latin1, cp1252, "
       "...)"},
      {"a UTF-8 character cut short at the end",
       "a\n\xC3",
       "",
       {2, 1},
       "bytes that are not UTF-8: name the file's encoding with --encoding (latin1, cp1252, "
       "...)"},
      {"UTF-16 without its mark",
       std::string("D\0a\0", 4),
       "",
       {1, 2},
       "a NUL byte: a UTF-16 file without its byte-order mark? name its encoding with "
       "--encoding UTF-16LE (or UTF-16BE)"},
      {"a byte Windows-1252 leaves undefined",
       "ok\rx\x81y\n",
       "cp1252",
       {2, 2},
       "bytes that are not cp1252: name the file's encoding with --encoding (latin1, cp1252, "
       "UTF-16LE, ...)"},
      // The mark converted takes no column, even where it comes in a piece
      // after one that converted to nothing.
      {"a mark converted, a NUL, then half a character",
       std::string("\xFF\xFE\xFF\xFE\0\0,5\n", 9),
       "",
       {1, 5},
       "bytes that are not UTF-16LE: name the file's encoding with --encoding (latin1, cp1252, "
       "UTF-16LE, ...)"},
      // A mark the encoding named cannot have: the file is in the mark's.
      {"a UTF-8 mark in a file said to be latin1",
       "\xEF\xBB\xBF"
       "Date,Text\n",
       "latin1",
       {1, 1},
       "the byte-order mark of a UTF-8 file, not of latin1: read it without --encoding"},
      {"a UTF-16 mark in a file said to be cp1252",
       std::string("\xFE\xFF\0D", 4),
       "cp1252",
       {1, 1},
       "the byte-order mark of a UTF-16 file, not of cp1252: read it without --encoding"},
      {"half a UTF-16 character at the end",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "",
       {1, 2},
       "bytes that are not UTF-16LE: name the file's encoding with --encoding (latin1, cp1252, "
       "UTF-16LE, ...)"},
  };
  const auto text = std::make_unique<BankText>();
  for (const Case& c : cases) {
    for (const std::size_t piece : PieceSizes) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const std::optional<CsvFault> fault = FaultOf(*text, c.bytes, c.encoding, piece);
      EXPECT_EQ(fault->place.line, c.place.line);
      EXPECT_EQ(fault->place.column, c.place.column);
      EXPECT_EQ(fault->reason, c.reason);
    }
  }
}

TEST(BankEncoding, AnEncodingTheSystemDoesNotKnowIsAFaultOfTheOption) {
  EXPECT_EQ(EncodingFault("latin1"), "");
  EXPECT_EQ(EncodingFault("no-such-encoding"),
            "an encoding this system does not convert from (iconv --list names those it does)");
  EXPECT_NE(EncodingFault(""), "");
}

}  // namespace
}  // namespace tarvelonix
