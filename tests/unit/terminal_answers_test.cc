// The terminal's answers to the start-up questions: every reply form, and whole answer batches as
// terminals send them, through the key decoder split at every byte and mixed with typed keys.
#include "console/vt/terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/vt/key_decoder.h"

namespace tests {
namespace {

using console::ColourDepth;
using console::CursorReport;
using console::KeyDecoder;
using console::KeyDialect;
using console::KeyString;
using console::PaletteControl;
using console::Repeats;
using console::Reply;
using console::TerminalAnswers;
using console::TerminalFamily;
using console::TerminalProfile;
using Kind = console::Reply::Kind;
using Status = console::RecognisedReply::Status;

// The replies the decoder found, taken by the answers.
void TakeAll(KeyDecoder& decoder, TerminalAnswers& answers) {
  for (const Reply& reply : decoder.TakeReplies()) answers.Take(reply);
}

struct ReplyCase {
  std::string bytes;
  std::optional<Reply> reply;
};

// Each form whole, and every shorter start of it only a start: later bytes may still finish it.
TEST(TerminalAnswersTest, EveryReplyFormIsRead) {
  const ReplyCase cases[] = {
      {"\x1b[12;40R", Reply{Kind::kCursorPosition, 12, 40, {}}},
      {"\x1b[65535;65535R", Reply{Kind::kCursorPosition, 65535, 65535, {}}},
      {"\x1b[?5;7;1R", Reply{Kind::kCursorPosition, 5, 7, {}}},
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", Reply{Kind::kDeviceAttributes, 64, 1, {}}},
      {"\x1b[?6c", Reply{Kind::kDeviceAttributes, 6, 0, {}}},
      {"\x1b[?0u", Reply{Kind::kKeyboardFlags, 0, 0, {}}},
      {"\x1b[?31u", Reply{Kind::kKeyboardFlags, 31, 0, {}}},
      {"\x1b[?2026;2$y", Reply{Kind::kModeReport, 2026, 2, {}}},
      {"\x1b[?2026;0$y", Reply{Kind::kModeReport, 2026, 0, {}}},
      {"\x1b]4;3;rgb:aaaa/5555/0000\a", Reply{Kind::kPaletteEntry, 3, 0, {0xaa, 0x55, 0x00}}},
      {"\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\", Reply{Kind::kPaletteEntry, 3, 0, {0xcd, 0xcd, 0x00}}},
      {"\x1b]4;15;rgb:ff/Fe/1\x1b\\", Reply{Kind::kPaletteEntry, 15, 0, {0xff, 0xfe, 0x11}}},
      {"\x1b]4;3;rgb:c4c/a0a/000\xc2\x9c", Reply{Kind::kPaletteEntry, 3, 0, {0xc4, 0xa0, 0x00}}},
      // Malformed or not a reply to any question: nothing.
      {"\x1b[12R", std::nullopt},
      {"\x1b[1;2;3R", std::nullopt},
      {"\x1b[;5R", std::nullopt},
      {"\x1b[123456;1R", std::nullopt},
      {"\x1b[?u", std::nullopt},
      {"\x1b[?2026$y", std::nullopt},
      {"\x1b[?2026;2y", std::nullopt},
      {"\x1b[>1;10;0c", std::nullopt},
      {"\x1b]4;3;rgb:aaaa/5555\a", std::nullopt},
      {"\x1b]4;3;rgb:aaaaa/5555/0000\a", std::nullopt},
      {"\x1b]4;3;rgb:zz/55/00\a", std::nullopt},
      {"\x1b]11;rgb:0000/0000/0000\a", std::nullopt},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1));
    EXPECT_EQ(console::ParseReply(c.bytes), c.reply);
    if (!c.reply) continue;
    for (std::size_t length = 1; length < c.bytes.size(); ++length) {
      EXPECT_EQ(console::RecogniseReply(c.bytes.substr(0, length)).status, Status::kPartial) << length;
    }
  }
}

// What follows a reply is not part of it; bytes that cannot become one are not mine at once.
TEST(TerminalAnswersTest, RecognisersSayCompletePartialOrNotMine) {
  struct Case {
    std::string bytes;
    Status status;
    std::size_t length;
  };
  const Case cases[] = {
      {"\x1b[12;40R\x1b[A", Status::kComplete, 8},
      // urxvt 9.30 ends a palette entry with a bare ESC, which belongs to what follows.
      {"\x1b]4;3;rgb:aaaa/5555/0000\x1b\x1b[2;2R", Status::kComplete,
       std::string("\x1b]4;3;rgb:aaaa/5555/0000").size()},
      {"\x1b]4;3;rgb:aaaa/5555/0000\x1b", Status::kPartial, 0},
      {"\x1b[", Status::kPartial, 0},
      {"\x1b[A", Status::kNotMine, 0},
      {"\x1b[1;5~", Status::kNotMine, 0},
      {"\x1bOR", Status::kNotMine, 0},
      {"a", Status::kNotMine, 0},
      {"\x1b]4;3;rgb:aa\x07", Status::kNotMine, 0},
      {"\x1b[?" + std::string(console::kMaxReplyBytes, '1'), Status::kNotMine, 0},
      {"\x1b]4;" + std::string(console::kMaxReplyBytes, '1'), Status::kNotMine, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1));
    const console::RecognisedReply recognised = console::RecogniseReply(c.bytes);
    EXPECT_EQ(recognised.status, c.status);
    if (c.status == Status::kComplete) {
      EXPECT_EQ(recognised.length, c.length);
    }
  }
}

constexpr TerminalProfile kNamedXterm{.family = TerminalFamily::kXterm, .palette = PaletteControl::kOsc4};

// What a terminal answers to the questions, in order: the start cursor, the three optional answers,
// and the two reports after the test repeats.
struct Batch {
  const char* name;
  std::vector<std::string> replies;
  Repeats repeats;
  bool kitty_keyboard;
  bool synchronized_output;
  ColourDepth colours;
};

const Batch kBatches[] = {
    {"repeats all, knows every question",
     {"\x1b[7;3R", "\x1b[?0u", "\x1b[?2026;2$y", "\x1b]4;3;rgb:aaaa/5555/0000\x1b\\",
      "\x1b]4;130;rgb:afaf/5f5f/0000\x1b\\", "\x1b[2;5R", "\x1b[2;9R"},
     Repeats::kAll,
     true,
     true,
     ColourDepth::kAnsi16},
    {"no repeat under an xterm name, palette answered with BEL",
     {"\x1b[7;3R", "\x1b]4;3;rgb:aaaa/5555/0000\a", "\x1b[2;2R", "\x1b[2;3R"},
     Repeats::kNone,
     false,
     false,
     ColourDepth::kAnsi16},
    {"repeats ASCII only",
     {"\x1b[7;3R", "\x1b[2;5R", "\x1b[2;6R"},
     Repeats::kAsciiOnly,
     false,
     false,
     ColourDepth::kAnsi16},
    {"palette set ignored, the cube there, mode 2026 unknown",
     {"\x1b[7;3R", "\x1b[?2026;0$y", "\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\", "\x1b]4;130;rgb:af/5f/00\a", "\x1b[2;5R",
      "\x1b[2;9R"},
     Repeats::kAll,
     false,
     false,
     ColourDepth::kCube256},
    {"palette set ignored, no cube answered",
     {"\x1b[7;3R", "\x1b]4;3;rgb:cdcd/cdcd/0000\a", "\x1b[2;5R", "\x1b[2;9R"},
     Repeats::kAll,
     false,
     false,
     ColourDepth::kAnsi16},
    {"device attributes nobody asked for are passed over",
     {"\x1b[7;3R", "\x1b[?62;c", "\x1b[?2026;1$y", "\x1b[2;5R", "\x1b[2;9R"},
     Repeats::kAll,
     false,
     true,
     ColourDepth::kAnsi16},
    {"a wide glyph is no repeat",
     {"\x1b[7;3R", "\x1b[2;5R", "\x1b[2;13R"},
     Repeats::kAsciiOnly,
     false,
     false,
     ColourDepth::kAnsi16},
};

std::vector<KeyString> Drain(KeyDecoder& decoder) {
  std::vector<KeyString> keys;
  while (std::optional<KeyString> key = decoder.Next()) keys.push_back(*key);
  return keys;
}

TEST(TerminalAnswersTest, BatchSplitAtEveryByteAmongKeys) {
  // Up, 'q', Esc-then-nothing would be ambiguous; Down and Shift+F3 (CSI 1;2R) are typed among the
  // replies and must stay keys once the answers are in.
  const std::string before = "\x1b[Aq";
  const std::string between = "\x1b[B";
  const std::vector<KeyString> typed = {KeyString{'\0', 72}, KeyString(1, 'q'), KeyString{'\0', 80},
                                        KeyString{'\0', 86}};
  for (const Batch& batch : kBatches) {
    std::string bytes = before;
    for (std::size_t i = 0; i < batch.replies.size(); ++i) {
      bytes += batch.replies[i];
      if (i == 1) bytes += between;
    }
    bytes += "\x1b[1;2R";
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
      SCOPED_TRACE(std::string(batch.name) + ", split after " + std::to_string(split));
      KeyDecoder decoder(KeyDialect::kXterm);
      TerminalAnswers answers(kNamedXterm);
      decoder.ExpectReplies(console::kCursorQuestions);
      for (const std::string& piece : {bytes.substr(0, split), bytes.substr(split)}) {
        decoder.Feed(piece);
        TakeAll(decoder, answers);
      }
      EXPECT_FALSE(decoder.replies_expected());
      ASSERT_TRUE(answers.complete());
      EXPECT_EQ(Drain(decoder), typed);
      const TerminalProfile profile = answers.Profile();
      EXPECT_EQ(profile.repeats, batch.repeats);
      EXPECT_EQ(profile.kitty_keyboard, batch.kitty_keyboard);
      EXPECT_EQ(profile.synchronized_output, batch.synchronized_output);
      EXPECT_EQ(profile.colours, batch.colours);
      // The set goes out and is undone as before, whatever part of it took.
      EXPECT_EQ(profile.palette, PaletteControl::kOsc4);
      EXPECT_EQ(answers.start_cursor(), (CursorReport{7, 3}));
    }
  }
}

// urxvt's answers as they came (with a set that did not take), split at every byte: the bare ESC that
// ends its palette replies is at most taken for the Esc key (the start throws typed keys away), and
// what follows still counts.
TEST(TerminalAnswersTest, UrxvtPaletteReplyEndedByABareEsc) {
  const std::string bytes =
      "\x1b[1;1R\x1b[?2026;0$y\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\x1b]4;130;rgb:afaf/5f5f/0000\x1b\x1b[2;2R\x1b[2;3R";
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    SCOPED_TRACE("split after " + std::to_string(split));
    KeyDecoder decoder(KeyDialect::kRxvt);
    TerminalAnswers answers(kNamedXterm);
    decoder.ExpectReplies(console::kCursorQuestions);
    for (const std::string& piece : {bytes.substr(0, split), bytes.substr(split)}) {
      decoder.Feed(piece);
      TakeAll(decoder, answers);
    }
    ASSERT_TRUE(answers.complete());
    const TerminalProfile profile = answers.Profile();
    EXPECT_EQ(profile.repeats, Repeats::kNone);
    EXPECT_EQ(profile.colours, ColourDepth::kCube256) << "the set did not take, the cube is there";
    decoder.Expire();
    for (const KeyString& key : Drain(decoder)) EXPECT_EQ(key, KeyString(1, '\x1b'));
  }
}

// The terminal did not answer the last question in time: what TERM says stands, and the replies that
// come afterwards are dropped whole, never read as keys.
TEST(TerminalAnswersTest, MissingOrLateAnswersLeaveTheNamedProfile) {
  const TerminalProfile named{.family = TerminalFamily::kKitty, .repeats = Repeats::kAll, .kitty_keyboard = true};
  const std::string in_time = "\x1b[1;1R\x1b[?2026;0$y";
  const std::string late = "\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\\x1b[2;2R\x1b[?62;c\x1b[2;3Rz";
  for (std::size_t split = 0; split <= late.size(); ++split) {
    SCOPED_TRACE("late split after " + std::to_string(split));
    KeyDecoder decoder(KeyDialect::kXterm);
    TerminalAnswers answers(named);
    decoder.ExpectReplies(console::kCursorQuestions);
    decoder.Feed(in_time);
    TakeAll(decoder, answers);
    decoder.CancelReplies();
    EXPECT_FALSE(answers.complete());
    EXPECT_EQ(answers.start_cursor(), (CursorReport{1, 1}));
    const TerminalProfile profile = answers.Profile();
    EXPECT_EQ(profile.repeats, Repeats::kAll);
    EXPECT_TRUE(profile.kitty_keyboard);
    EXPECT_FALSE(profile.synchronized_output);
    std::vector<KeyString> keys;
    for (const std::string& piece : {late.substr(0, split), late.substr(split)}) {
      decoder.Feed(piece);
      for (KeyString& key : Drain(decoder)) keys.push_back(std::move(key));
    }
    EXPECT_EQ(keys, std::vector<KeyString>{KeyString(1, 'z')});
  }
  // No answer at all.
  EXPECT_EQ(TerminalAnswers(named).start_cursor(), std::nullopt);
  EXPECT_EQ(TerminalAnswers(named).Profile().repeats, Repeats::kAll);
}

// The questions end with the cursor reports, the last after the glyph's repeat, and the palette is set
// and asked for only where TERM names 16 colours that OSC 4 can set.
TEST(TerminalAnswersTest, QuestionsEndWithTheRepeatTests) {
  const std::string glyph = "\u2593";
  const std::string with_palette = console::QuestionBytes(kNamedXterm, glyph);
  EXPECT_EQ(with_palette.substr(0, 4), "\x1b[6n");
  const std::string repeats = "\x1b[2H \x1b[3b\x1b[6n" + glyph + "\x1b[3b\x1b[6n";
  ASSERT_GE(with_palette.size(), repeats.size());
  EXPECT_EQ(with_palette.substr(with_palette.size() - repeats.size()), repeats);
  const std::size_t set = with_palette.find(console::Osc4(console::VgaPalette()));
  ASSERT_NE(set, std::string::npos);
  EXPECT_GT(with_palette.find("\x1b]4;3;?\x1b\\"), set);
  EXPECT_GT(with_palette.find("\x1b]4;130;?\x1b\\"), set);
  EXPECT_NE(with_palette.find("\x1b[?u"), std::string::npos);
  EXPECT_NE(with_palette.find("\x1b[?2026$p"), std::string::npos);
  const TerminalProfile tmux{.family = TerminalFamily::kTmux, .repeats = Repeats::kAsciiOnly};
  EXPECT_EQ(console::QuestionBytes(tmux, glyph).find("\x1b]"), std::string::npos);
  // The tests' cells are written black on black with the cursor hidden, so that nothing of them shows
  // before the paint covers them.
  for (const TerminalProfile& named : {kNamedXterm, tmux}) {
    const std::string questions = console::QuestionBytes(named, glyph);
    const std::size_t place = questions.find("\x1b[2H");
    const std::string hidden_black = "\x1b[?25l\x1b[0;30;40m";
    EXPECT_EQ(questions.find(hidden_black), place - hidden_black.size());
    EXPECT_EQ(questions.find("\x1b[?25h"), std::string::npos);
  }
}

// The palette goes by the answer to the question wherever it was asked, whatever TERM says; an answer
// to a question that was not asked changes nothing.
TEST(TerminalAnswersTest, PaletteByTheAnswerWhereAsked) {
  using console::TerminalEnvironment;
  const std::string vga_brown = "\x1b]4;3;rgb:aaaa/5555/0000\x1b\\";
  const std::string theme_yellow = "\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\";
  const std::string cube = "\x1b]4;130;rgb:afaf/5f5f/0000\x1b\\";
  struct Case {
    const char* name;
    TerminalEnvironment environment;
    std::vector<std::string> palette_replies;
    bool asked;
    bool set_sent;
    PaletteControl palette;
    ColourDepth colours;
  };
  const Case cases[] = {
      {"TERM=xterm, the set took",
       {"xterm", "", "UTF-8"},
       {vga_brown, cube},
       true,
       true,
       PaletteControl::kOsc4,
       ColourDepth::kAnsi16},
      {"xterm under TERM=dumb: asked alone",
       {"dumb", "", "UTF-8"},
       {theme_yellow},
       true,
       false,
       PaletteControl::kOsc4,
       ColourDepth::kAnsi16},
      {"mlterm", {"mlterm", "", "UTF-8"}, {theme_yellow}, true, false, PaletteControl::kOsc4, ColourDepth::kAnsi16},
      {"TERM unset, no answer", {"", "", "UTF-8"}, {}, true, false, PaletteControl::kNone, ColourDepth::kAnsi16},
      {"xterm under TERM=linux, not a virtual console",
       {"linux", "", "UTF-8"},
       {theme_yellow},
       true,
       false,
       PaletteControl::kOsc4,
       ColourDepth::kAnsi16},
      {"the Linux console keeps its own sequence",
       {"linux", "", "UTF-8", false, true},
       {theme_yellow, cube},
       false,
       false,
       PaletteControl::kLinuxConsole,
       ColourDepth::kAnsi16},
      {"tmux is not asked",
       {"screen", "", "UTF-8", true},
       {theme_yellow, cube},
       false,
       false,
       PaletteControl::kNone,
       ColourDepth::kAnsi16},
      {"256 colours are not asked",
       {"xterm-256color", "", "UTF-8"},
       {theme_yellow},
       false,
       false,
       PaletteControl::kNone,
       ColourDepth::kCube256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalProfile named = console::ProfileFor(c.environment);
    const std::string questions = console::QuestionBytes(named, "\u2593");
    EXPECT_EQ(questions.find("\x1b]4;3;?\x1b\\") != std::string::npos, c.asked);
    EXPECT_EQ(questions.find(console::Osc4(console::VgaPalette())) != std::string::npos, c.set_sent);
    TerminalAnswers answers(named);
    std::vector<std::string> replies = {"\x1b[1;1R"};
    replies.insert(replies.end(), c.palette_replies.begin(), c.palette_replies.end());
    replies.insert(replies.end(), {"\x1b[2;2R", "\x1b[2;3R"});
    for (const std::string& bytes : replies) {
      const std::optional<Reply> reply = console::ParseReply(bytes);
      ASSERT_TRUE(reply.has_value());
      answers.Take(*reply);
    }
    ASSERT_TRUE(answers.complete());
    EXPECT_EQ(answers.Profile().palette, c.palette);
    EXPECT_EQ(answers.Profile().colours, c.colours);
  }
}

}  // namespace
}  // namespace tests
