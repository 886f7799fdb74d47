// KeyDecoder: splits terminal input into characters and sequences and maps them to PC key strings.
#include "console/vt/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "console/utf8.h"
#include "console/vt/csi_parameters.h"

namespace console {

namespace {

constexpr char kEsc = '\x1b';

// What still belongs to a token that was cut off at its length bound, and is skipped as it comes in.
enum class Tail {
  kNone,
  kSequence,  // parameter and intermediate bytes up to a final byte
  kString,    // anything up to the string terminator
};

// One character or sequence from the front of the held bytes.
struct Token {
  size_t length = 0;
  std::optional<KeyString> key;  // nullopt: dropped
  std::optional<Reply> reply;
  Tail tail = Tail::kNone;
};

struct ReadContext {
  KeyDialect dialect;
  // Questions are out: every reply form is looked for.
  bool replies_expected;
  // Cursor reports were asked for and not answered in time: one that comes now is dropped, not a key.
  bool reports_late;
};

Token Dropped(size_t length) { return Token{length, std::nullopt, std::nullopt, Tail::kNone}; }

Token Delivered(size_t length, std::optional<KeyString> key) {
  return Token{length, std::move(key), std::nullopt, Tail::kNone};
}

Token CutOff(size_t length, Tail tail) { return Token{length, std::nullopt, std::nullopt, tail}; }

Token Replied(size_t length, const Reply& reply) { return Token{length, std::nullopt, reply, Tail::kNone}; }

std::optional<KeyString> ExtendedKey(std::optional<uint8_t> scan) {
  if (!scan) return std::nullopt;
  return ExtendedKeyString(*scan);
}

// ASCII and the C0 controls arrive as the byte (Ctrl+C is 3); the PC gives 8 for Backspace, 0,3 for Ctrl+2.
KeyString PlainByteKey(uint8_t byte) {
  if (byte == 0) return ExtendedKeyString(3);  // also Ctrl+Space and Ctrl+@
  if (byte == 0x7F) return KeyString(1, '\b');
  return KeyString(1, static_cast<char>(byte));
}

// A byte that does not start well-formed UTF-8 comes from an 8-bit terminal or keyboard: Latin-1.
Token Latin1(uint8_t byte) { return Delivered(1, CharacterKeyString(byte)); }

// settled: no byte will follow, so an unfinished character is not UTF-8 after all.
std::optional<Token> ReadCharacter(std::string_view bytes, bool settled) {
  const DecodedUtf8 decoded = DecodeUtf8(bytes);
  if (decoded.status == Utf8Status::kIncomplete && !settled) return std::nullopt;
  if (decoded.status != Utf8Status::kCharacter) return Latin1(static_cast<uint8_t>(bytes[0]));
  return Delivered(decoded.length, CharacterKeyString(decoded.code_point));
}

// xterm's modifier parameter m = 1 + bits.
std::optional<int> ModifierBits(int parameter) {
  if (parameter < 1) return std::nullopt;
  return parameter - 1;
}

// What a sequence says: which table, which code, which modifiers.
struct SequenceCode {
  SequenceForm form;
  int code;
  int modifiers;
};

// CSI 1;m X (xterm), and the older CSI m X and SS3 m X (xterm's legacy modes, Konsole's F1-F4).
std::optional<SequenceCode> FinalForm(SequenceForm form, char final_byte, const CsiParameters& parameters) {
  std::optional<int> modifiers;
  if (parameters.count == 0) modifiers = 0;
  if (parameters.count == 1) modifiers = ModifierBits(parameters.values[0]);
  if (parameters.count == 2 && parameters.values[0] == 1) modifiers = ModifierBits(parameters.values[1]);
  if (!modifiers) return std::nullopt;
  return SequenceCode{form, final_byte, *modifiers};
}

// Finals after a key number: xterm's n;m ~, rxvt's modifier finals, kitty's code;m u.
struct NumberFinal {
  char final_byte;
  SequenceForm form;
  int modifiers;
  bool takes_modifier_parameter;
};

constexpr std::array kNumberFinals = std::to_array<NumberFinal>({
    {'~', SequenceForm::kCsiNumber, 0, true},                      // xterm family, Linux, tmux, screen
    {'$', SequenceForm::kCsiNumber, kShiftBit, false},             // rxvt
    {'^', SequenceForm::kCsiNumber, kCtrlBit, false},              // rxvt
    {'@', SequenceForm::kCsiNumber, kCtrlBit | kShiftBit, false},  // rxvt
    {'u', SequenceForm::kCsiU, 0, true},                           // kitty
});

std::optional<SequenceCode> CsiCode(char final_byte, const CsiParameters& parameters) {
  const auto number_final = std::find_if(kNumberFinals.begin(), kNumberFinals.end(),
                                         [final_byte](const NumberFinal& row) { return row.final_byte == final_byte; });
  if (number_final == kNumberFinals.end()) return FinalForm(SequenceForm::kCsiFinal, final_byte, parameters);
  std::optional<int> modifiers;
  if (parameters.count == 1) modifiers = 0;
  if (parameters.count == 2 && number_final->takes_modifier_parameter) modifiers = ModifierBits(parameters.values[1]);
  if (!modifiers) return std::nullopt;
  return SequenceCode{number_final->form, parameters.values[0], number_final->modifiers | *modifiers};
}

std::optional<KeyString> KeyFor(const SequenceCode& code, int extra_modifiers, KeyDialect dialect) {
  const std::optional<SequenceKey> key = LookUpSequence(code.form, code.code, dialect);
  if (!key) return std::nullopt;
  return ExtendedKey(ScanCode(key->key, key->modifiers | code.modifiers | extra_modifiers));
}

// sequence: ESC, '[' or 'O', parameter and intermediate bytes, the final byte.
Token FinishedSequence(std::string_view sequence, int extra_modifiers, const ReadContext& context) {
  Token dropped = Dropped(sequence.size());
  const bool csi = sequence[1] == '[';
  const char final_byte = sequence.back();
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  // A private marker starts replies and reports (DECXCPR, SGR mouse), never a key.
  char marker = 0;
  if (!body.empty() && body[0] >= 0x3C && body[0] <= 0x3F) {
    marker = body[0];
    body.remove_prefix(1);
  }
  const std::optional<CsiParameters> parameters = ParseCsiParameters(body);
  if (!parameters) return dropped;
  if (marker != 0) return dropped;
  const std::optional<SequenceCode> code =
      csi ? CsiCode(final_byte, *parameters) : FinalForm(SequenceForm::kSs3Final, final_byte, *parameters);
  if (!code) return dropped;
  // Enter and the keypad in application keypad mode, kitty's Enter: characters, not extended keys.
  if (LookUpCharacterSequence(code->form, code->code, 0)) {
    const std::optional<char> character =
        LookUpCharacterSequence(code->form, code->code, code->modifiers | extra_modifiers);
    return Delivered(sequence.size(), character ? std::optional<KeyString>(KeyString(1, *character)) : std::nullopt);
  }
  return Delivered(sequence.size(), KeyFor(*code, extra_modifiers, context.dialect));
}

// The three values after CSI M: raw bytes (X10), or UTF-8 of up to two bytes where they are above 95
// (mode 1005). A two-byte form is taken as one value.
std::optional<Token> ReadMouseReport(std::string_view bytes, bool settled) {
  constexpr size_t kValues = 3;
  size_t position = 3;
  for (size_t value = 0; value < kValues; ++value) {
    if (position >= bytes.size()) {
      if (!settled) return std::nullopt;
      return Dropped(bytes.size());
    }
    const auto byte = static_cast<uint8_t>(bytes[position]);
    const bool two_byte_lead = byte >= 0xC2 && byte <= 0xDF;
    if (two_byte_lead && position + 1 >= bytes.size() && !settled) return std::nullopt;
    const bool continued =
        two_byte_lead && position + 1 < bytes.size() && (static_cast<uint8_t>(bytes[position + 1]) & 0xC0) == 0x80;
    position += continued ? 2 : 1;
  }
  return Dropped(position);
}

bool IsNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// rxvt ends Shift+key with '$', an intermediate byte by structure (CSI 23$ is Shift+F11).
bool EndsRxvtShiftKey(std::string_view bytes, size_t at) {
  return bytes[at] == '$' && IsNumber(bytes.substr(2, at - 2));
}

// The Linux console's F1-F5: CSI [ and one letter, outside the usual structure.
std::optional<Token> ReadLinuxFunctionKey(std::string_view bytes, int extra_modifiers, const ReadContext& context,
                                          bool settled) {
  if (bytes.size() == 3) {
    if (!settled) return std::nullopt;
    return Dropped(3);
  }
  const char letter = bytes[3];
  if (letter < 0x20 || letter > 0x7E) return Dropped(3);
  return Delivered(4, KeyFor({SequenceForm::kLinuxBracket, letter, 0}, extra_modifiers, context.dialect));
}

// bytes: ESC, then '[' (CSI) or 'O' (SS3). extra_modifiers: Alt when an ESC came before.
std::optional<Token> ReadSequence(std::string_view bytes, int extra_modifiers, const ReadContext& context,
                                  bool settled) {
  const bool csi = bytes[1] == '[';
  // ESC [ or ESC O with no sequence after it was Alt+[ or Alt+O.
  const Token unstarted = extra_modifiers == 0 ? Delivered(2, ExtendedKey(AltScanCode(bytes[1]))) : Dropped(2);
  if (bytes.size() == 2) {
    if (!settled) return std::nullopt;
    return unstarted;
  }
  if (csi && bytes[2] == '[') return ReadLinuxFunctionKey(bytes, extra_modifiers, context, settled);
  for (size_t i = 2; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // A mouse report left on by a program that crashed: CSI M and three values.
    if (csi && byte == 'M' && i == 2) return ReadMouseReport(bytes, settled);
    if (byte >= 0x40 && byte <= 0x7E) return FinishedSequence(bytes.substr(0, i + 1), extra_modifiers, context);
    if (csi && EndsRxvtShiftKey(bytes, i)) return FinishedSequence(bytes.substr(0, i + 1), extra_modifiers, context);
    // Any other byte cannot be inside a sequence: what came before it was garbage.
    if (byte < 0x20 || byte > 0x3F) return i == 2 ? unstarted : Dropped(i);
    if (i + 1 >= KeyDecoder::kMaxSequenceBytes) return CutOff(i + 1, Tail::kSequence);
  }
  if (!settled) return std::nullopt;
  return Dropped(bytes.size());
}

constexpr char kBel = '\a';
constexpr uint8_t kStringTerminator = 0x9C;  // ST as an 8-bit control

// Where a control string (OSC, DCS, APC, PM, SOS) that runs from `position` ends: after BEL, ESC \ or ST
// (raw, or as the UTF-8 of U+009C), or before an ESC that starts something else. Characters are read
// whole, so a byte 0x9C inside one is not taken for ST. Not finished while the held bytes run out.
struct StringEnd {
  size_t end;
  bool finished;
};

StringEnd FindStringEnd(std::string_view bytes, size_t position, bool settled) {
  while (position < bytes.size()) {
    const auto byte = static_cast<uint8_t>(bytes[position]);
    if (byte == kBel || byte == kStringTerminator) return {position + 1, true};
    if (byte == kEsc) {
      // Settled, an ESC at the very end was the start of a terminator that never came.
      if (position + 1 >= bytes.size()) return {settled ? position + 1 : position, settled};
      return {bytes[position + 1] == '\\' ? position + 2 : position, true};
    }
    if (byte < 0xC2) {
      ++position;
      continue;
    }
    const std::optional<Token> character = ReadCharacter(bytes.substr(position), settled);
    if (!character) return {position, false};
    if (bytes.substr(position, character->length) == "\xC2\x9C") return {position + character->length, true};
    position += character->length;
  }
  return {position, settled};
}

// A control string after its introducer of `introducer` bytes: dropped whole, never a key.
std::optional<Token> ReadControlString(std::string_view bytes, size_t introducer, bool settled) {
  const StringEnd string_end = FindStringEnd(bytes, introducer, settled);
  if (string_end.finished) return Dropped(string_end.end);
  if (string_end.end >= KeyDecoder::kMaxStringBytes) return CutOff(string_end.end, Tail::kString);
  return std::nullopt;
}

// ESC followed by these starts a control string: OSC ], DCS P, SOS X, PM ^, APC _.
constexpr std::string_view kStringIntroducers = "]PX^_";
// The same as 8-bit controls.
constexpr std::string_view kC1StringIntroducers = "\x9D\x90\x98\x9E\x9F";
constexpr uint8_t kC1Csi = 0x9B;
constexpr uint8_t kC1Ss3 = 0x8F;

std::optional<Token> ReadSequence(std::string_view bytes, int extra_modifiers, const ReadContext& context,
                                  bool settled);

// An 8-bit control (0x80-0x9F, as a raw byte or as the UTF-8 of U+0080-U+009F) of `introducer` bytes and
// what belongs to it; such controls come from terminals and links, never from a key, and are dropped.
std::optional<Token> ReadC1Control(std::string_view bytes, uint8_t control, size_t introducer,
                                   const ReadContext& context, bool settled) {
  if (kC1StringIntroducers.find(static_cast<char>(control)) != std::string_view::npos) {
    return ReadControlString(bytes, introducer, settled);
  }
  if (control == kC1Ss3) {
    if (bytes.size() > introducer) return Dropped(introducer + 1);
    if (!settled) return std::nullopt;
    return Dropped(bytes.size());
  }
  if (control != kC1Csi) return Dropped(introducer);
  // Read by the structure of ESC [, then dropped whatever it would have been.
  const std::string as_escape = "\x1b[" + std::string(bytes.substr(introducer));
  std::optional<Token> token = ReadSequence(as_escape, 0, context, settled);
  if (!token) return std::nullopt;
  if (token->length <= 2) return Dropped(introducer);
  token->length = token->length - 2 + introducer;
  token->key.reset();
  token->reply.reset();
  return token;
}

// The 8-bit control at the front of the bytes and the length of its introducer, if there is one; nullopt
// also while a UTF-8 lead byte waits for its second byte.
struct C1At {
  uint8_t control;
  size_t length;
};

std::optional<C1At> C1Control(std::string_view bytes) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first >= 0x80 && first <= 0x9F) return C1At{first, 1};
  if (first == 0xC2 && bytes.size() >= 2) {
    const auto second = static_cast<uint8_t>(bytes[1]);
    if (second >= 0x80 && second <= 0x9F) return C1At{second, 2};
  }
  return std::nullopt;
}

// ESC and a string introducer: a control string, or Alt with that key.
std::optional<Token> ReadEscapeString(std::string_view bytes, bool settled) {
  const char next = bytes[1];
  // Nothing after it in time: it was Alt with that key, as ESC [ alone is Alt+[.
  if (bytes.size() == 2) {
    if (!settled) return std::nullopt;
    return Delivered(2, ExtendedKey(AltScanCode(next)));
  }
  // DCS and SOS share their letters with Alt+P and Alt+X; a terminal's DCS reply starts with a
  // parameter or intermediate byte (1$r, >|, 1+r), a key typed after Alt+P rarely does.
  const auto after = static_cast<uint8_t>(bytes[2]);
  const bool parameter_follows = after >= 0x20 && after <= 0x3F;
  if ((next == 'P' || next == 'X') && !parameter_follows) return Delivered(2, ExtendedKey(AltScanCode(next)));
  return ReadControlString(bytes, 2, settled);
}

// ESC ESC: rxvt and screen put Alt as an ESC in front of a whole sequence; otherwise it is Alt+Esc.
std::optional<Token> ReadDoubleEscape(std::string_view bytes, const ReadContext& context, bool settled) {
  if (bytes.size() == 2) {
    if (!settled) return std::nullopt;
    return Dropped(2);
  }
  // The first ESC was the Esc key, pressed just before a reply came in: a reply has no Alt.
  if (context.replies_expected) {
    const RecognisedReply reply = RecogniseReply(bytes.substr(1));
    if (reply.status == RecognisedReply::Status::kComplete) return Delivered(1, KeyString(1, kEsc));
    if (reply.status == RecognisedReply::Status::kPartial && !settled) return std::nullopt;
  }
  if (bytes[2] != '[' && bytes[2] != 'O') return Dropped(2);
  std::optional<Token> inner = ReadSequence(bytes.substr(1), kAltBit, context, settled);
  if (!inner) return std::nullopt;
  ++inner->length;
  return inner;
}

// A reply where one was asked for: any form while questions are out, a cursor report that comes late.
std::optional<Token> ReadReply(std::string_view bytes, const ReadContext& context, bool settled, bool& undecided) {
  undecided = false;
  if (!context.replies_expected && !context.reports_late) return std::nullopt;
  const RecognisedReply reply = RecogniseReply(bytes);
  if (reply.status == RecognisedReply::Status::kPartial) undecided = !settled;
  if (reply.status != RecognisedReply::Status::kComplete) return std::nullopt;
  if (!context.replies_expected && reply.reply.kind != Reply::Kind::kCursorPosition) return std::nullopt;
  return Replied(reply.length, reply.reply);
}

std::optional<Token> ReadEscape(std::string_view bytes, const ReadContext& context, bool settled) {
  bool undecided = false;
  if (std::optional<Token> reply = ReadReply(bytes, context, settled, undecided)) return reply;
  if (undecided) return std::nullopt;
  if (bytes.size() == 1) {
    if (!settled) return std::nullopt;
    return Delivered(1, KeyString(1, kEsc));  // the Esc key: nothing followed in time
  }
  const char next = bytes[1];
  if (next == '[' || next == 'O') return ReadSequence(bytes, 0, context, settled);
  if (kStringIntroducers.find(next) != std::string_view::npos) return ReadEscapeString(bytes, settled);
  if (next == kEsc) return ReadDoubleEscape(bytes, context, settled);
  if (static_cast<uint8_t>(next) >= 0x80) {
    // Alt with a non-ASCII character has no PC code: drop the whole character with it.
    const std::optional<Token> character = ReadCharacter(bytes.substr(1), settled);
    if (!character) return std::nullopt;
    return Dropped(character->length + 1);
  }
  // Keymaps made by console-setup send Shift+Tab as ESC HT on the Linux console.
  if (next == '\t' && context.dialect == KeyDialect::kLinux) {
    return Delivered(2, ExtendedKey(ScanCode(PcKey::kTab, kShiftBit)));
  }
  return Delivered(2, ExtendedKey(AltScanCode(next)));
}

// nullopt: these bytes start a token that later bytes may still finish or change.
std::optional<Token> ReadToken(std::string_view bytes, const ReadContext& context, bool settled) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == kEsc) return ReadEscape(bytes, context, settled);
  if (const std::optional<C1At> c1 = C1Control(bytes))
    return ReadC1Control(bytes, c1->control, c1->length, context, settled);
  if (first >= 0x80) return ReadCharacter(bytes, settled);
  return Delivered(1, PlainByteKey(first));
}

// The rest of an over-long sequence from position: parameter and intermediate bytes still belong
// to it, and a final byte ends it. Not finished while those bytes run to the end of what is held.
struct CutOffTail {
  size_t end;
  bool finished;
};

CutOffTail FindCutOffTail(std::string_view held, size_t position, Tail tail) {
  if (tail == Tail::kString) {
    const StringEnd string_end = FindStringEnd(held, position, false);
    return {string_end.end, string_end.finished};
  }
  for (; position < held.size(); ++position) {
    const auto byte = static_cast<uint8_t>(held[position]);
    if (byte >= 0x20 && byte <= 0x3F) continue;
    return {byte >= 0x40 && byte <= 0x7E ? position + 1 : position, true};
  }
  return {position, false};
}

// The token at position of the held bytes, of which the first settled can no longer be extended.
std::optional<Token> TokenAt(std::string_view held, size_t settled, size_t position, const ReadContext& context) {
  const bool closed = position < settled;
  return ReadToken(held.substr(position, closed ? settled - position : std::string_view::npos), context, closed);
}

}  // namespace

KeyDecoder::KeyDecoder(KeyDialect dialect) : dialect_(dialect) {}

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  SkipCutOffTail();
}

std::optional<KeyString> KeyDecoder::Next() {
  while (!held_.empty() && skipping_ == Skipping::kNone) {
    std::optional<Token> token = TokenAt(held_, settled_, 0, {dialect_, replies_expected(), late_cursor_reports_ > 0});
    if (!token) return std::nullopt;
    if (token->reply) KeepReply(*token->reply, replies_);
    Erase(0, token->length);
    if (token->tail != Tail::kNone) {
      skipping_ = token->tail == Tail::kString ? Skipping::kString : Skipping::kSequence;
      SkipCutOffTail();
    }
    if (token->key) return std::move(token->key);
  }
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> KeyDecoder::PendingTimeout() const {
  // A cut-off string whose terminator never comes must not swallow the keys typed after it for good.
  if (skipping_ == Skipping::kString) return kSequenceWait;
  size_t position = 0;
  while (position < held_.size()) {
    const std::optional<Token> token =
        TokenAt(held_, settled_, position, {dialect_, replies_expected(), late_cursor_reports_ > 0});
    if (!token) {
      // Only a bare Esc (or Alt+Esc) waits briefly; a started sequence or character may take longer.
      const bool escape_only = held_.find_first_not_of(kEsc, position) == std::string::npos;
      return escape_only ? kEscapeWait : kSequenceWait;
    }
    if (token->tail != Tail::kNone) return token->tail == Tail::kString ? std::optional(kSequenceWait) : std::nullopt;
    position += token->length;
  }
  return std::nullopt;
}

void KeyDecoder::Expire() {
  if (skipping_ == Skipping::kString) {
    // The string's end never came: what is held (at most an ESC) went with it.
    skipping_ = Skipping::kNone;
    held_.clear();
  }
  settled_ = held_.size();
}

void KeyDecoder::Flush() {
  held_.clear();
  settled_ = 0;
  skipping_ = Skipping::kNone;
}

bool KeyDecoder::Empty() const { return held_.empty() && skipping_ != Skipping::kString; }

void KeyDecoder::ExpectReplies(int cursor_reports) {
  // The late reports of earlier questions come first, as the terminal answers in order.
  cursor_reports_expected_ = cursor_reports;
  replies_.clear();
}

std::vector<Reply> KeyDecoder::TakeReplies() {
  std::vector<Reply> replies = std::exchange(replies_, {});
  // Keys typed before a reply arrived stay where they are, for Next().
  size_t position = 0;
  while (position < held_.size() && replies_expected()) {
    const std::optional<Token> token =
        TokenAt(held_, settled_, position, {dialect_, replies_expected(), late_cursor_reports_ > 0});
    if (!token) break;
    if (token->reply) {
      KeepReply(*token->reply, replies);
      Erase(position, token->length);
      // The keys before the reply were read with the reply after them; keep that reading, so that an
      // Esc pressed just before it stays the Esc key.
      settled_ = std::max(settled_, position);
      continue;
    }
    position += token->length;
    // Garbage typed before the reply must not hide it: look past the whole over-long sequence.
    if (token->tail != Tail::kNone) {
      const CutOffTail tail = FindCutOffTail(held_, position, token->tail);
      if (!tail.finished) break;
      position = tail.end;
    }
  }
  return replies;
}

void KeyDecoder::CancelReplies() {
  late_cursor_reports_ += cursor_reports_expected_;
  cursor_reports_expected_ = 0;
  replies_.clear();
}

void KeyDecoder::KeepReply(const Reply& reply, std::vector<Reply>& replies) {
  if (reply.kind == Reply::Kind::kCursorPosition) {
    // A late one answers an earlier question: dropped.
    if (late_cursor_reports_ > 0) {
      --late_cursor_reports_;
      return;
    }
    --cursor_reports_expected_;
  }
  replies.push_back(reply);
}

void KeyDecoder::Erase(size_t position, size_t length) {
  held_.erase(position, length);
  if (position < settled_) settled_ -= std::min(length, settled_ - position);
}

void KeyDecoder::SkipCutOffTail() {
  if (skipping_ == Skipping::kNone) return;
  const CutOffTail tail = FindCutOffTail(held_, 0, skipping_ == Skipping::kString ? Tail::kString : Tail::kSequence);
  if (tail.finished) skipping_ = Skipping::kNone;
  Erase(0, tail.end);
}

}  // namespace console
