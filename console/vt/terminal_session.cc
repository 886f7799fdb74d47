// The terminal session: each output goes out whole before the operation returns, with what it owes.
#include "console/vt/terminal_session.h"

namespace console {

namespace {

// CAN: ends whatever sequence or string the terminal was left in the middle of.
constexpr char kCancel = '\x18';

}  // namespace

TerminalSession::TerminalSession(TerminalLink& link, const TerminalProfile& profile, GlyphTable glyphs,
                                 std::optional<Palette> own_palette)
    : link_(link),
      profile_(profile),
      glyphs_(std::move(glyphs)),
      renderer_(profile_, glyphs_),
      own_palette_(own_palette),
      reset_(ResetBytes(profile_, own_palette_)) {
  const auto [rows, columns] = link_.Size();
  renderer_.Resize(rows, columns);
}

void TerminalSession::Learn(const TerminalProfile& profile) {
  profile_ = profile;
  reset_ = ResetBytes(profile_, own_palette_);
  renderer_ = Renderer(profile_, glyphs_);
  const auto [rows, columns] = link_.Size();
  renderer_.Resize(rows, columns);
}

bool TerminalSession::Ask(std::string_view questions, QuestionEffects effects) {
  const bool written = Write(questions, AfterStall::kDrop);
  if (effects.changes_pen || effects.sets_palette) reset_owed_ = true;
  if (written && effects.sets_palette) palette_set_ = true;
  return written;
}

bool TerminalSession::Write(std::string_view bytes, AfterStall after_stall) {
  const auto write_all = [this](std::string_view all) {
    const TerminalLink::Written written = link_.Write(all);
    if (written.taken >= all.size()) return true;
    if (written.stalled) {
      // Kept whole, so that the terminal gets the rest of a sequence it has the start of.
      stalled_ = true;
      kept_ = all.substr(written.taken);
    }
    return false;
  };
  if (stalled_) {
    if (after_stall == AfterStall::kDrop) return false;
    stalled_ = false;
    link_.TakesOutput();
    if (!write_all(std::exchange(kept_, {}))) return false;
  }
  if (!cancel_owed_) return write_all(bytes);
  cancel_owed_ = false;
  return write_all(kCancel + std::string(bytes));
}

void TerminalSession::Send(std::string bytes, bool ends_frame) {
  if (std::exchange(hide_owed_, false)) bytes.insert(0, renderer_.HideCursor());
  std::string set_up;
  if (set_up_owed_) {
    set_up_owed_ = false;
    reset_owed_ = true;
    set_up = SetUpBytes(profile_, std::exchange(palette_set_, false));
    // The set-up ends any frame: the terminal was given back, or stalled half-way through one.
    frame_open_ = false;
  }
  if (profile_.synchronized_output && !bytes.empty() && !frame_open_) {
    bytes.insert(0, kHoldOutputBytes);
    frame_open_ = true;
  }
  if (ends_frame && frame_open_) {
    bytes += kShowHeldOutputBytes;
    frame_open_ = false;
  }
  bytes.insert(0, set_up);
  if (bytes.empty() || Write(bytes, AfterStall::kDrop)) return;
  // Dropped, as all output is while the terminal takes nothing: everything goes again, at once when
  // it takes output again (CatchUp) or with the next output otherwise.
  const auto [rows, columns] = link_.Size();
  renderer_.Resize(rows, columns);
  set_up_owed_ = true;
}

void TerminalSession::ShowCells(const Grid& cells, const CellSet& changed) {
  drawn_ = true;
  Send(renderer_.Draw(cells, changed));
}

void TerminalSession::ScrollCells(const Grid& cells) {
  drawn_ = true;
  Send(renderer_.Scroll(cells));
}

void TerminalSession::ShowCursor(const Grid& cells, CursorPosition at) {
  const std::string place = drawn_ ? renderer_.PlaceCursorForShell(at, cells) : renderer_.PlaceCursor(at);
  hide_owed_ = false;
  Send(place + renderer_.ShowCursor());
  cursor_shown_ = true;
}

void TerminalSession::HideCursor() {
  hide_owed_ = true;
  cursor_shown_ = false;
}

void TerminalSession::EndFrame() {
  if (frame_open_ || hide_owed_) Send({}, true);
}

CursorPosition TerminalSession::GridPosition(const CursorReport& report) const {
  return renderer_.GridPosition(report.row, report.column);
}

void TerminalSession::Redraw(const Grid& cells) {
  const auto [rows, columns] = link_.Size();
  renderer_.Resize(rows, columns);
  std::string bytes = cursor_shown_ ? renderer_.ShowCursor() : renderer_.HideCursor();
  hide_owed_ = false;
  if (drawn_) bytes += renderer_.Draw(cells);
  Send(std::move(bytes));
}

void TerminalSession::TakeBack() {
  // What the command drew since a stall stands where our kept bytes would have gone.
  if (stalled_) {
    stalled_ = false;
    kept_.clear();
    cancel_owed_ = true;
  }
  // The size is asked again: a resize while the command ran sent us no SIGWINCH.
  const auto [rows, columns] = link_.Size();
  renderer_.Invalidate(rows, columns);
  set_up_owed_ = true;
}

void TerminalSession::CatchUp(const Grid& cells) {
  if (!stalled_ || !link_.TakesOutput()) return;
  if (!Write({}, AfterStall::kTryAgain)) return;
  Redraw(cells);
}

void TerminalSession::GiveBack() {
  if (!reset_owed_) return;
  reset_owed_ = false;
  // The terminal is handed on and should not be handed on in our modes.
  Write(reset_, AfterStall::kTryAgain);
}

}  // namespace console
