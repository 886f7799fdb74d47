// KeyDecoder and its tables: what each terminal family sends, fed whole and in pieces, to PC key strings.
#include "console/vt/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "console/key_table.h"
#include "console/vt/terminal_profile.h"

namespace tests {
namespace {

using console::CursorReport;
using console::KeyDecoder;
using console::KeyDialect;
using console::KeyString;
using console::Reply;
using std::string_literals::operator""s;

KeyString Ext(int scan) { return KeyString{'\0', static_cast<char>(scan)}; }
KeyString Ch(char character) { return KeyString(1, character); }

// Every extended-key code the PC delivers, and nothing else.
std::set<int> BiosExtendedCodes() {
  std::set<int> codes = {3, 15, 71, 72, 73, 75, 77, 114, 132};
  const std::array<std::pair<int, int>, 10> ranges = {{
      {16, 25},
      {30, 38},
      {44, 50},
      {59, 68},
      {79, 83},
      {84, 93},
      {94, 113},
      {115, 119},
      {120, 131},
      {133, 140},
  }};
  for (const auto& [first, last] : ranges) {
    for (int code = first; code <= last; ++code) codes.insert(code);
  }
  return codes;
}

std::string Visible(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      shown += "\\e";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown;
}

std::vector<KeyString> Drain(KeyDecoder& decoder) {
  std::vector<KeyString> keys;
  while (std::optional<KeyString> key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// Feeds the pieces in turn and takes every key that can be decided after each.
std::vector<KeyString> DecodePieces(KeyDialect dialect, const std::vector<std::string>& pieces) {
  KeyDecoder decoder(dialect);
  std::vector<KeyString> keys;
  for (const std::string& piece : pieces) {
    decoder.Feed(piece);
    for (KeyString& key : Drain(decoder)) keys.push_back(std::move(key));
  }
  EXPECT_TRUE(decoder.Empty()) << "bytes left over";
  return keys;
}

constexpr unsigned kX = 1;  // xterm, VTE, alacritty, kitty, foot, tmux
constexpr unsigned kL = 2;  // Linux console
constexpr unsigned kR = 4;  // rxvt-unicode
constexpr unsigned kS = 8;  // GNU screen
constexpr unsigned kAll = kX | kL | kR | kS;
constexpr std::array<std::pair<unsigned, KeyDialect>, 4> kDialects = {{
    {kX, KeyDialect::kXterm},
    {kL, KeyDialect::kLinux},
    {kR, KeyDialect::kRxvt},
    {kS, KeyDialect::kScreen},
}};

struct DecoderCase {
  unsigned dialects;
  std::string bytes;
  std::vector<KeyString> keys;
};

std::vector<DecoderCase> DecoderCases() {
  const std::vector<KeyString> dropped;
  // clang-format off
  return {
      // xterm family, normal cursor mode.
      {kAll, "\x1b[A", {Ext(72)}}, {kAll, "\x1b[B", {Ext(80)}}, {kAll, "\x1b[C", {Ext(77)}},
      {kAll, "\x1b[D", {Ext(75)}}, {kAll, "\x1b[H", {Ext(71)}}, {kAll, "\x1b[F", {Ext(79)}},
      // Application cursor mode, and F1-F4.
      {kAll, "\x1bOA", {Ext(72)}}, {kAll, "\x1bOB", {Ext(80)}}, {kAll, "\x1bOC", {Ext(77)}},
      {kAll, "\x1bOD", {Ext(75)}}, {kAll, "\x1bOH", {Ext(71)}}, {kAll, "\x1bOF", {Ext(79)}},
      {kAll, "\x1bOP", {Ext(59)}}, {kAll, "\x1bOQ", {Ext(60)}}, {kAll, "\x1bOR", {Ext(61)}},
      {kAll, "\x1bOS", {Ext(62)}},
      // The editing block and F5-F12; Home/End as 1~/4~ from Linux, tmux and screen.
      {kAll, "\x1b[1~", {Ext(71)}}, {kAll, "\x1b[2~", {Ext(82)}}, {kAll, "\x1b[3~", {Ext(83)}},
      {kAll, "\x1b[4~", {Ext(79)}}, {kAll, "\x1b[5~", {Ext(73)}}, {kAll, "\x1b[6~", {Ext(81)}},
      {kAll, "\x1b[15~", {Ext(63)}}, {kAll, "\x1b[17~", {Ext(64)}}, {kAll, "\x1b[18~", {Ext(65)}},
      {kAll, "\x1b[19~", {Ext(66)}}, {kAll, "\x1b[20~", {Ext(67)}}, {kAll, "\x1b[21~", {Ext(68)}},
      {kAll, "\x1b[23~", {Ext(133)}}, {kAll, "\x1b[24~", {Ext(134)}},
      // xterm modifiers, m = 1 + Shift + 2 Alt + 4 Ctrl.
      {kAll, "\x1b[1;2P", {Ext(84)}}, {kAll, "\x1b[1;2Q", {Ext(85)}}, {kAll, "\x1b[1;2R", {Ext(86)}},
      {kAll, "\x1b[1;2S", {Ext(87)}}, {kAll, "\x1b[15;2~", {Ext(88)}}, {kAll, "\x1b[21;2~", {Ext(93)}},
      {kAll, "\x1b[1;5P", {Ext(94)}}, {kAll, "\x1b[1;5S", {Ext(97)}}, {kAll, "\x1b[15;5~", {Ext(98)}},
      {kAll, "\x1b[21;5~", {Ext(103)}}, {kAll, "\x1b[1;3P", {Ext(104)}}, {kAll, "\x1b[21;3~", {Ext(113)}},
      {kAll, "\x1b[23;2~", {Ext(135)}}, {kAll, "\x1b[24;2~", {Ext(136)}}, {kAll, "\x1b[23;5~", {Ext(137)}},
      {kAll, "\x1b[24;5~", {Ext(138)}}, {kAll, "\x1b[23;3~", {Ext(139)}}, {kAll, "\x1b[24;3~", {Ext(140)}},
      {kAll, "\x1b[1;5D", {Ext(115)}}, {kAll, "\x1b[1;5C", {Ext(116)}}, {kAll, "\x1b[1;5F", {Ext(117)}},
      {kAll, "\x1b[6;5~", {Ext(118)}}, {kAll, "\x1b[1;5H", {Ext(119)}}, {kAll, "\x1b[5;5~", {Ext(132)}},
      {kAll, "\x1b[1;1A", {Ext(72)}}, {kAll, "\x1b[Z", {Ext(15)}},
      // Konsole (and xterm's older modes): modified F1-F4 as SS3 m P.
      {kAll, "\x1bO2P", {Ext(84)}}, {kAll, "\x1bO5Q", {Ext(95)}}, {kAll, "\x1bO3S", {Ext(107)}},
      // kitty's Ctrl+PrtSc.
      {kAll, "\x1b[57361;5u", {Ext(114)}},
      // Alt as an ESC prefix, either case.
      {kAll, "\x1bq", {Ext(16)}}, {kAll, "\x1bP", {Ext(25)}}, {kAll, "\x1b" "a", {Ext(30)}},
      {kAll, "\x1bL", {Ext(38)}}, {kAll, "\x1bz", {Ext(44)}}, {kAll, "\x1bm", {Ext(50)}},
      {kAll, "\x1b" "1", {Ext(120)}}, {kAll, "\x1b" "0", {Ext(129)}}, {kAll, "\x1b-", {Ext(130)}},
      {kAll, "\x1b=", {Ext(131)}},
      // rxvt: own F1-F4, Home, End; $ ^ @ finals; Ctrl+arrows as SS3 a-d; Alt in front of the sequence.
      {kAll, "\x1b[11~", {Ext(59)}}, {kAll, "\x1b[14~", {Ext(62)}}, {kAll, "\x1b[7~", {Ext(71)}},
      {kAll, "\x1b[8~", {Ext(79)}}, {kAll, "\x1b[23$", {Ext(135)}}, {kAll, "\x1b[24$", {Ext(136)}},
      {kAll, "\x1b[11^", {Ext(94)}}, {kAll, "\x1b[21^", {Ext(103)}}, {kAll, "\x1b[23^", {Ext(137)}},
      {kAll, "\x1b[24^", {Ext(138)}}, {kAll, "\x1b[7^", {Ext(119)}}, {kAll, "\x1b[8^", {Ext(117)}},
      {kAll, "\x1b[5^", {Ext(132)}}, {kAll, "\x1b[6^", {Ext(118)}}, {kAll, "\x1bOd", {Ext(115)}},
      {kAll, "\x1bOc", {Ext(116)}}, {kAll, "\x1b\x1b[11~", {Ext(104)}}, {kAll, "\x1b\x1b[21~", {Ext(113)}},
      {kAll, "\x1b\x1b[24~", {Ext(140)}},
      // screen passes rxvt's Alt+F1 on with its own F1.
      {kAll, "\x1b\x1bOP", {Ext(104)}},
      // CSI 25~..34~: Shift+F3..F10 from rxvt, Shift+F1..F8 from a Linux keymap, never sent by xterm.
      {kR, "\x1b[25~", {Ext(86)}}, {kR, "\x1b[26~", {Ext(87)}}, {kR, "\x1b[28~", {Ext(88)}},
      {kR, "\x1b[29~", {Ext(89)}}, {kR, "\x1b[31~", {Ext(90)}}, {kR, "\x1b[32~", {Ext(91)}},
      {kR, "\x1b[33~", {Ext(92)}}, {kR, "\x1b[34~", {Ext(93)}},
      {kL | kS, "\x1b[25~", {Ext(84)}}, {kL | kS, "\x1b[26~", {Ext(85)}}, {kL | kS, "\x1b[28~", {Ext(86)}},
      {kL | kS, "\x1b[29~", {Ext(87)}}, {kL | kS, "\x1b[31~", {Ext(88)}}, {kL | kS, "\x1b[32~", {Ext(89)}},
      {kL | kS, "\x1b[33~", {Ext(90)}}, {kL | kS, "\x1b[34~", {Ext(91)}},
      {kX, "\x1b[25~", dropped}, {kX, "\x1b[34~", dropped},
      // Linux console: F1-F5, and Shift+Tab as ESC HT from console-setup keymaps (Alt+Tab elsewhere).
      {kAll, "\x1b[[A", {Ext(59)}}, {kAll, "\x1b[[C", {Ext(61)}}, {kAll, "\x1b[[E", {Ext(63)}},
      {kL, "\x1b\t", {Ext(15)}}, {kX | kR | kS, "\x1b\t", dropped},
      // Character keys.
      {kAll, "a", {Ch('a')}}, {kAll, "~", {Ch('~')}}, {kAll, " ", {Ch(' ')}}, {kAll, "\x7f", {Ch(8)}},
      {kAll, "\b", {Ch(8)}}, {kAll, "\r", {Ch(13)}}, {kAll, "\n", {Ch(10)}}, {kAll, "\t", {Ch(9)}},
      {kAll, "\x03", {Ch(3)}}, {kAll, "\x1a", {Ch(26)}}, {kAll, "\x1c", {Ch(28)}}, {kAll, "\x1f", {Ch(31)}},
      {kAll, std::string(1, '\0'), {Ext(3)}}, {kAll, "ab\x1b[A\x1bOB\r", {Ch('a'), Ch('b'), Ext(72), Ext(80), Ch(13)}},
      // UTF-8 to code page 437; no code, C1 controls and Alt with a character are dropped.
      {kAll, "\xc3\xa4", {Ch('\x84')}}, {kAll, "\xc3\x9f", {Ch('\xe1')}}, {kAll, "\xc3\x84", {Ch('\x8e')}},
      {kAll, "\xc2\xa7", {Ch(21)}}, {kAll, "\xc2\xb2", {Ch('\xfd')}}, {kAll, "\xce\xb2", {Ch('\xe1')}},
      {kAll, "\xc3\xbf", {Ch('\x98')}}, {kAll, "\xe2\x82\xac", dropped}, {kAll, "\xc2\xb3", dropped},
      {kAll, "\xf0\x9f\x98\x80", dropped}, {kAll, "\xc2\x85", dropped}, {kAll, "\x1b\xc3\xa4", dropped},
      // Not UTF-8: Latin-1 from an 8-bit terminal (an unfinished or overlong form too).
      {kAll, "\xe4x", {Ch('\x84'), Ch('x')}}, {kAll, "\xff", {Ch('\x98')}}, {kAll, "\x85", dropped},
      {kAll, "\xc0\xa4", dropped}, {kAll, "\xe4\xa4x", {Ch('\x84'), Ch('x')}},
      // Keys the PC has no code for, in every family's form.
      {kAll, "\x1b[1;5A", dropped}, {kAll, "\x1b[1;5B", dropped}, {kAll, "\x1bOa", dropped},
      {kAll, "\x1bOb", dropped}, {kAll, "\x1b[1;2A", dropped}, {kAll, "\x1b[a", dropped},
      {kAll, "\x1b[1;3H", dropped}, {kAll, "\x1b[3;2~", dropped}, {kAll, "\x1b[7$", dropped},
      {kAll, "\x1b\x1b[A", dropped}, {kAll, "\x1b\r", dropped}, {kAll, "\x1b\x7f", dropped},
      {kAll, "\x1b\x1b", dropped}, {kAll, "\x1b[2;5~", dropped}, {kAll, "\x1b[3;5~", dropped},
      {kAll, "\x1b[2^", dropped}, {kAll, "\x1b[3^", dropped}, {kAll, "\x1b[11@", dropped},
      {kAll, "\x1b[1;4P", dropped}, {kAll, "\x1b[1;6P", dropped}, {kAll, "\x1b[1;7P", dropped},
      {kAll, "\x1b[1;8P", dropped}, {kAll, "\x1b[1;9P", dropped}, {kAll, "\x1b[15;13~", dropped},
      {kAll, "\x1b[57361u", dropped}, {kAll, "\x1b[97;5u", dropped}, {kAll, "\x1b[27;5;50~", dropped},
      {kAll, "\x1b[E", dropped}, {kAll, "\x1b[G", dropped}, {kAll, "\x1b[16~", dropped},
      {kAll, "\x1b[[Z", dropped}, {kAll, "\x1bO3M", dropped}, {kAll, "\x1bO5M", {Ch(10)}}, {kAll, "\x1b\x1bOM", dropped},
      // Enter and the keypad in application keypad mode give what they give in numeric mode; kitty's Enter.
      {kAll, "\x1bOM", {Ch(13)}}, {kAll, "\x1bOp", {Ch('0')}}, {kAll, "\x1bOy", {Ch('9')}},
      {kAll, "\x1bOk", {Ch('+')}}, {kAll, "\x1bOn", {Ch('.')}}, {kAll, "\x1bO2M", {Ch(13)}},
      {kAll, "\x1b[13u", {Ch(13)}}, {kAll, "\x1b[13;5u", {Ch(10)}}, {kAll, "\x1b[13;2u", {Ch(13)}},
      {kAll, "\x1b[13;3u", dropped},
      // Control strings, replies to a game's queries that may arrive after it ended: dropped whole.
      {kAll, "\x1b]11;rgb:0000/0000/0000\x1b\\", dropped}, {kAll, "\x1b]52;c;SGFsbG8=\a", dropped},
      {kAll, "\x1bP>|xterm(379)\x1b\\", dropped}, {kAll, "\x1bP1$r0m\x1b\\", dropped},
      {kAll, "\x1bP1+r544e=787465726d\x1b\\", dropped}, {kAll, "\x1b_Gi=1;OK\x1b\\", dropped},
      {kAll, "\x1b^geheim\x1b\\", dropped}, {kAll, "\x1bX1 Text\x1b\\", dropped},
      {kAll, "\x1b]0;t\x9c", dropped}, {kAll, "\x1b]0;t\xc2\x9c", dropped},
      {kAll, "\x1b]0;\xc4\x9c\xc3\xa4\a", dropped}, {kAll, "\x1b]0;ohne Ende\x1b[A", {Ext(72)}},
      // 8-bit controls, raw or as UTF-8, with what belongs to them.
      {kAll, "\x9b" "1;5A", dropped}, {kAll, "\xc2\x9b" "A", dropped}, {kAll, "\x9b" "12;40R", dropped},
      {kAll, "\x9d" "11;rgb:0/0/0\a", dropped}, {kAll, "\xc2\x9d" "0;t\xc2\x9c", dropped},
      {kAll, "\x90" ">|x\x9c", dropped}, {kAll, "\x8f" "A", dropped}, {kAll, "\x9f" "x\x9c", dropped},
      // Mouse reports in every encoding: X10 (raw bytes, also above 95), 1005 (UTF-8), 1015, 1006.
      {kAll, "\x1b[M \xff!", dropped}, {kAll, "\x1b[M \xc3\x80!", dropped},
      {kAll, "\x1b[M\xc2\x80\xc3\x80\xc4\x80", dropped}, {kAll, "\x1b[32;100;20M", dropped},
      {kAll, "\x1b[<0;100;20M", dropped},
      // Reports and protocol noise: focus, mouse, paste brackets, replies nobody asked for.
      {kAll, "\x1b[I", dropped}, {kAll, "\x1b[O", dropped}, {kAll, "\x1b[<0;12;5M", dropped},
      {kAll, "\x1b[<0;12;5m", dropped}, {kAll, "\x1b[M !!", dropped}, {kAll, "\x1b[200~", dropped},
      {kAll, "\x1b[201~", dropped}, {kAll, "\x1b[12;40R", dropped}, {kAll, "\x1b[?12;40;1R", dropped},
      {kAll, "\x1b[?1;2c", dropped}, {kAll, "\x1b[4;2$y", dropped},
      // Unknown or broken structure: dropped whole, what follows is read afresh.
      {kAll, "\x1b[1;2;3A", dropped}, {kAll, "\x1b[1:2A", dropped}, {kAll, "\x1b[;5A", dropped},
      {kAll, "\x1b[1\r", {Ch(13)}}, {kAll, "\x1b[\r", {Ch(13)}}, {kAll, "\x1b[1;5\x1b[A", {Ext(72)}},
  };
  // clang-format on
}

TEST(KeyDecoderTest, SequencesFedWholeAndSplitAtEveryByte) {
  for (const DecoderCase& test_case : DecoderCases()) {
    // A letter after each case shows that nothing more was eaten and nothing was held back.
    const std::string bytes = test_case.bytes + "z";
    std::vector<KeyString> expected = test_case.keys;
    expected.push_back("z");
    for (const auto& [bit, dialect] : kDialects) {
      if ((test_case.dialects & bit) == 0) continue;
      SCOPED_TRACE(Visible(test_case.bytes) + " in dialect " + std::to_string(bit));
      EXPECT_EQ(DecodePieces(dialect, {bytes}), expected);
      std::vector<std::string> single_bytes;
      for (const char byte : bytes) single_bytes.emplace_back(1, byte);
      EXPECT_EQ(DecodePieces(dialect, single_bytes), expected) << "byte by byte";
      for (size_t split = 1; split < bytes.size(); ++split) {
        EXPECT_EQ(DecodePieces(dialect, {bytes.substr(0, split), bytes.substr(split)}), expected)
            << "split after " << split << " bytes";
      }
    }
  }
}

struct ExpiryCase {
  std::string held;
  std::chrono::milliseconds timeout;
  std::vector<KeyString> keys;
};

TEST(KeyDecoderTest, UnfinishedInputWaitsUntilExpired) {
  const std::vector<ExpiryCase> cases = {
      {"\x1b", KeyDecoder::kEscapeWait, {Ch(27)}},
      {"a\x1b", KeyDecoder::kEscapeWait, {Ch('a'), Ch(27)}},
      {"\x1b\x1b", KeyDecoder::kEscapeWait, {}},        // Alt+Esc
      {"\x1bO", KeyDecoder::kSequenceWait, {Ext(24)}},  // Alt+Shift+O after all
      {"\x1b[", KeyDecoder::kSequenceWait, {}},
      {"\x1b[1;5", KeyDecoder::kSequenceWait, {}},
      {"\x1bO5", KeyDecoder::kSequenceWait, {}},
      {"\x1b[[", KeyDecoder::kSequenceWait, {}},
      {"\x1b\x1b[1", KeyDecoder::kSequenceWait, {}},
      {"\x1b[M !", KeyDecoder::kSequenceWait, {}},
      {"\xc3", KeyDecoder::kSequenceWait, {}},            // Latin-1 A tilde: no code
      {"\xe4", KeyDecoder::kSequenceWait, {Ch('\x84')}},  // Latin-1 a umlaut from an 8-bit keyboard
      {"\x1b\xc3", KeyDecoder::kSequenceWait, {}},
      // A string whose end never comes is dropped whole; Alt+P and Alt+X alone stay keys.
      {"\x1b]11;rgb:00", KeyDecoder::kSequenceWait, {}},
      {"\x1bP>|xterm", KeyDecoder::kSequenceWait, {}},
      {"\x1bP", KeyDecoder::kSequenceWait, {Ext(25)}},
      {"\x1bX", KeyDecoder::kSequenceWait, {Ext(45)}},
      {"\x9d"
       "0;t",
       KeyDecoder::kSequenceWait,
       {}},
      {"\x1b]0;t\x1b", KeyDecoder::kSequenceWait, {}},
  };
  for (const ExpiryCase& test_case : cases) {
    SCOPED_TRACE(Visible(test_case.held));
    KeyDecoder decoder(KeyDialect::kXterm);
    decoder.Feed(test_case.held);
    std::vector<KeyString> keys = Drain(decoder);
    EXPECT_EQ(decoder.PendingTimeout(), test_case.timeout);
    decoder.Expire();
    EXPECT_EQ(decoder.PendingTimeout(), std::nullopt);
    // Bytes that arrive after the expiry do not join what was held.
    decoder.Feed("x");
    for (KeyString& key : Drain(decoder)) keys.push_back(std::move(key));
    std::vector<KeyString> expected = test_case.keys;
    expected.push_back("x");
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(decoder.Empty());
  }
}

TEST(KeyDecoderTest, EscFollowedInTimeIsAltAndNothingPendsAfterAKey) {
  KeyDecoder decoder(KeyDialect::kXterm);
  EXPECT_EQ(decoder.PendingTimeout(), std::nullopt);
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  EXPECT_FALSE(decoder.Empty());
  decoder.Feed("x");
  EXPECT_EQ(decoder.Next(), Ext(45));
  EXPECT_EQ(decoder.PendingTimeout(), std::nullopt);
  decoder.Expire();  // nothing held: no effect
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("[A");
  EXPECT_EQ(decoder.Next(), Ext(72));
  EXPECT_TRUE(decoder.Empty());
}

TEST(KeyDecoderTest, FlushDiscardsEverythingHeld) {
  KeyDecoder decoder(KeyDialect::kXterm);
  decoder.Feed("ab\x1b[1;");
  decoder.Flush();
  EXPECT_TRUE(decoder.Empty());
  EXPECT_EQ(decoder.Next(), std::nullopt);
  EXPECT_EQ(decoder.PendingTimeout(), std::nullopt);
  // An expiry is forgotten too: a later ESC x is Alt+X, not Esc then x.
  decoder.Feed("\x1b");
  decoder.Expire();
  decoder.Flush();
  decoder.Feed("\x1bx");
  EXPECT_EQ(Drain(decoder), std::vector<KeyString>{Ext(45)});
}

// The replies taken so far.
std::vector<Reply> Replies(KeyDecoder& decoder) { return decoder.TakeReplies(); }

std::vector<Reply> Reports(std::initializer_list<CursorReport> reports) {
  std::vector<Reply> replies;
  for (const CursorReport report : reports)
    replies.push_back({Reply::Kind::kCursorPosition, report.row, report.column});
  return replies;
}

TEST(KeyDecoderTest, CursorReportTakenOnlyWhileOutstandingAndKeysKeepTheirOrder) {
  const std::pair<std::string, CursorReport> replies[] = {
      {"\x1b[12;40R", {12, 40}},
      {"\x1b[1;2R", {1, 2}},  // Shift+F3's bytes, but a report is outstanding
      {"\x1b[?5;7;1R", {5, 7}},
  };
  const std::vector<KeyString> typed = {Ext(72), Ch('q'), Ext(80)};
  for (const auto& [reply, report] : replies) {
    const std::string bytes = "\x1b[Aq" + reply + "\x1b[B";
    for (size_t split = 0; split < bytes.size(); ++split) {
      SCOPED_TRACE(Visible(reply) + " split after " + std::to_string(split));
      // The host asks for the report first and leaves the keys for later.
      KeyDecoder decoder(KeyDialect::kXterm);
      decoder.ExpectReplies(1);
      decoder.Feed(bytes.substr(0, split));
      std::vector<Reply> taken = Replies(decoder);
      decoder.Feed(bytes.substr(split));
      for (const Reply& later : Replies(decoder)) taken.push_back(later);
      EXPECT_EQ(taken, Reports({report}));
      EXPECT_FALSE(decoder.replies_expected());
      EXPECT_EQ(Drain(decoder), typed);
      // Or it reads keys first; the report is kept for it.
      KeyDecoder reader(KeyDialect::kXterm);
      reader.ExpectReplies(1);
      reader.Feed(bytes.substr(0, split));
      std::vector<KeyString> keys = Drain(reader);
      reader.Feed(bytes.substr(split));
      for (KeyString& key : Drain(reader)) keys.push_back(std::move(key));
      EXPECT_EQ(keys, typed);
      EXPECT_EQ(Replies(reader), Reports({report}));
      // Taken: the same bytes are a key again, or dropped.
      reader.Feed("\x1b[1;2R\x1b[12;40R");
      EXPECT_EQ(Drain(reader), std::vector<KeyString>{Ext(86)}) << "Shift+F3, then the unasked reply dropped";
      EXPECT_TRUE(Replies(reader).empty());
    }
  }
}

TEST(KeyDecoderTest, CursorReportAfterEscOrCancel) {
  KeyDecoder decoder(KeyDialect::kXterm);
  decoder.ExpectReplies(1);
  // Esc pressed just before the reply came: not an Alt prefix to the report.
  decoder.Feed("\x1b\x1b[3;4R");
  EXPECT_EQ(Replies(decoder), Reports({{3, 4}}));
  EXPECT_EQ(Drain(decoder), std::vector<KeyString>{Ch(27)});

  // An over-long junk sequence typed before the reply does not hide it.
  decoder.ExpectReplies(1);
  decoder.Feed("\x1b[" + std::string(2 * KeyDecoder::kMaxSequenceBytes, '9') + "~q\x1b[5;6R");
  EXPECT_EQ(Replies(decoder), Reports({{5, 6}}));
  EXPECT_EQ(Drain(decoder), std::vector<KeyString>{Ch('q')});

  decoder.ExpectReplies(1);
  decoder.CancelReplies();
  decoder.Feed("\x1b[12;40R");
  EXPECT_TRUE(Replies(decoder).empty());
  EXPECT_EQ(Drain(decoder), std::vector<KeyString>{});
  EXPECT_TRUE(decoder.Empty());
}

// A report that comes after the wait answers a question asked earlier: on row 1 it has the form of F3
// with a modifier (CSI 1;5R is Ctrl+F3), and it must not land in the password as a key; the next
// question's answer is the report after it. Once every late one came, those bytes are keys again.
TEST(KeyDecoderTest, LateCursorReportIsDroppedNeverAKey) {
  for (const std::string& late : {"\x1b[1;5R"s, "\x1b[1;2R"s, "\x1b[?1;5R"s}) {
    SCOPED_TRACE(Visible(late));
    KeyDecoder decoder(KeyDialect::kXterm);
    decoder.ExpectReplies(2);
    decoder.Feed("\x1b[7;3R");
    EXPECT_EQ(Replies(decoder), Reports({{7, 3}}));
    decoder.CancelReplies();
    decoder.Feed("a" + late + "b");
    EXPECT_EQ(Drain(decoder), (std::vector<KeyString>{Ch('a'), Ch('b')}));
    decoder.Feed("\x1b[1;5R");
    EXPECT_EQ(Drain(decoder), std::vector<KeyString>{Ext(96)}) << "no report outstanding: Ctrl+F3";

    KeyDecoder asking(KeyDialect::kXterm);
    asking.ExpectReplies(1);
    asking.CancelReplies();
    asking.Flush();
    asking.ExpectReplies(1);
    asking.Feed(late + "\x1b[12;40R");
    EXPECT_EQ(Replies(asking), Reports({{12, 40}})) << "the late report answers the earlier question";
    EXPECT_FALSE(asking.replies_expected());
    EXPECT_TRUE(Drain(asking).empty());
  }
}

// One parameter reader for keys and replies: a field of six digits is neither a report that ends the
// wait nor a key.
TEST(KeyDecoderTest, OverLongNumberIsNoReportAndNoKey) {
  KeyDecoder decoder(KeyDialect::kXterm);
  decoder.ExpectReplies(1);
  decoder.Feed("\x1b[123456;1R\x1b[1;123456R");
  EXPECT_TRUE(Replies(decoder).empty());
  EXPECT_TRUE(decoder.replies_expected());
  EXPECT_TRUE(Drain(decoder).empty());
  decoder.Feed("\x1b[65535;65535R");
  EXPECT_EQ(Replies(decoder), Reports({{65535, 65535}}));
}

TEST(KeyDecoderTest, OverLongSequenceIsDroppedWithItsRest) {
  const std::string garbage = "\x1b[" + std::string(200, '1') + "A";
  EXPECT_EQ(DecodePieces(KeyDialect::kXterm, {garbage + "z"}), std::vector<KeyString>{"z"});
  std::vector<std::string> single_bytes;
  for (const char byte : garbage + "z") single_bytes.emplace_back(1, byte);
  EXPECT_EQ(DecodePieces(KeyDialect::kXterm, single_bytes), std::vector<KeyString>{"z"});

  // The bound holds while the sequence is still coming in.
  KeyDecoder decoder(KeyDialect::kXterm);
  decoder.Feed("\x1b[" + std::string(KeyDecoder::kMaxSequenceBytes, '2'));
  EXPECT_EQ(decoder.Next(), std::nullopt);
  EXPECT_TRUE(decoder.Empty());
  decoder.Feed(std::string(500, ';'));
  EXPECT_TRUE(decoder.Empty());
  decoder.Feed("~b");
  EXPECT_EQ(Drain(decoder), std::vector<KeyString>{"b"});
}

// A clipboard string of any length is dropped whole and held only up to the bound; one whose end never
// comes swallows no key typed after the wait.
TEST(KeyDecoderTest, OverLongStringIsDroppedWithItsRest) {
  const std::string clipboard = "\x1b]52;c;" + std::string(3 * KeyDecoder::kMaxStringBytes, 'Q');
  for (const std::string_view end : {"\a", "\x1b\\", "\x9c"}) {
    SCOPED_TRACE(Visible(std::string(end)));
    KeyDecoder decoder(KeyDialect::kXterm);
    for (size_t at = 0; at < clipboard.size(); at += 1000) {
      decoder.Feed(clipboard.substr(at, 1000));
      EXPECT_EQ(decoder.Next(), std::nullopt);
      EXPECT_LE(decoder.held_bytes(), KeyDecoder::kMaxStringBytes + 1000);
    }
    // The terminator split from its ESC.
    decoder.Feed(end.substr(0, 1));
    EXPECT_EQ(decoder.Next(), std::nullopt);
    decoder.Feed(std::string(end.substr(1)) + "z");
    EXPECT_EQ(Drain(decoder), std::vector<KeyString>{"z"});
  }
  KeyDecoder decoder(KeyDialect::kXterm);
  decoder.Feed(clipboard);
  EXPECT_EQ(decoder.Next(), std::nullopt);
  EXPECT_EQ(decoder.PendingTimeout(), KeyDecoder::kSequenceWait);
  decoder.Expire();
  decoder.Feed("\x1b[B");
  EXPECT_EQ(Drain(decoder), std::vector<KeyString>{Ext(80)});
}

// Line noise: whatever comes, only well-formed key strings come out, and Next() leaves nothing
// decidable behind (so only an unfinished tail, bounded in length, is held).
TEST(KeyDecoderTest, GarbageYieldsOnlyKeyStringsAndLeavesOnlyAnUnfinishedTail) {
  const std::string alphabet = "\x1b\x1b\x1b[[O;;0123456789~$^@uRMAPZa\r\x7f\x80\xc3\xa4\xe2\xf0\xff\0"s;
  const std::set<int> codes = BiosExtendedCodes();
  uint32_t state = 12345;
  auto random = [&state](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  for (const auto& [bit, dialect] : kDialects) {
    SCOPED_TRACE(bit);
    KeyDecoder decoder(dialect);
    decoder.ExpectReplies(1);
    for (int round = 0; round < 3000; ++round) {
      std::string piece;
      for (uint32_t n = 1 + random(8); n > 0; --n) piece += alphabet[random(alphabet.size())];
      decoder.Feed(piece);
      if (random(10) == 0) decoder.Expire();
      for (const KeyString& key : Drain(decoder)) {
        const bool character = key.size() == 1 && key[0] != '\0';
        const bool extended = key.size() == 2 && key[0] == '\0' && codes.contains(static_cast<unsigned char>(key[1]));
        ASSERT_TRUE(character || extended) << Visible(key) << " after " << Visible(piece);
      }
      ASSERT_TRUE(decoder.Empty() || decoder.PendingTimeout().has_value()) << "after " << Visible(piece);
      decoder.TakeReplies();
      decoder.ExpectReplies(1 + static_cast<int>(random(3)));
    }
    decoder.Expire();
    Drain(decoder);
    EXPECT_TRUE(decoder.Empty());
  }
}

// The tables deliver exactly the PC's extended keys, each from one key and modifier only.
TEST(KeyTableTest, ScanCodesAreTheBiosSetWithoutDuplicates) {
  using console::PcKey;
  std::multiset<int> delivered = {3};  // NUL, not from the tables
  for (int key = 0; key <= static_cast<int>(PcKey::kPrtSc); ++key) {
    for (const int modifiers : {0, console::kShiftBit, console::kAltBit, console::kCtrlBit}) {
      if (std::optional<uint8_t> scan = console::ScanCode(static_cast<PcKey>(key), modifiers)) {
        delivered.insert(*scan);
      }
    }
    EXPECT_EQ(console::ScanCode(static_cast<PcKey>(key), console::kShiftBit | console::kCtrlBit), std::nullopt);
  }
  for (int character = 1; character < 128; ++character) {
    if (character >= 'A' && character <= 'Z') continue;  // the same keys as a-z
    if (std::optional<uint8_t> scan = console::AltScanCode(static_cast<char>(character))) delivered.insert(*scan);
  }
  const std::set<int> distinct(delivered.begin(), delivered.end());
  EXPECT_EQ(distinct.size(), delivered.size()) << "a code reached from two keys";
  EXPECT_EQ(distinct, BiosExtendedCodes());
}

TEST(KeyTableTest, DialectFromTerm) {
  const std::vector<std::pair<std::string, KeyDialect>> cases = {
      {"linux", KeyDialect::kLinux},
      {"linux-16color", KeyDialect::kLinux},
      {"rxvt-unicode-256color", KeyDialect::kRxvt},
      {"screen", KeyDialect::kScreen},
      {"screen.xterm-256color", KeyDialect::kScreen},
      {"xterm-256color", KeyDialect::kXterm},
      {"tmux-256color", KeyDialect::kXterm},
      {"alacritty", KeyDialect::kXterm},
      {"", KeyDialect::kXterm},
  };
  for (const auto& [term, dialect] : cases) {
    EXPECT_EQ(console::ProfileFor({term, "", "UTF-8"}).keys, dialect) << term;
  }
}

}  // namespace
}  // namespace tests
