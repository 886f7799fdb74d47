// The terminal session: everything the terminal has been sent and is still owed, in one place. The
// set-up before our first output and again after anything else had the terminal, synchronized-output
// frames, the bytes kept when the terminal stalled and the repaint owed then, the reset at the end; the
// host only moves bytes (TerminalLink).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/screen_cell.h"
#include "console/text_screen.h"
#include "console/vt/glyph_table.h"
#include "console/vt/renderer.h"
#include "console/vt/terminal_modes.h"
#include "console/vt/terminal_profile.h"
#include "console/vt/terminal_replies.h"

namespace console {

// The host's side of the terminal: writing, whether it takes output, its size.
class TerminalLink {
 public:
  virtual ~TerminalLink() = default;
  struct Written {
    std::size_t taken = 0;
    // The terminal took nothing for a while and counts as stalled; otherwise a short write lost the rest.
    bool stalled = false;
  };
  // Writes the bytes, waiting while the terminal takes them, until all are out or it stalls.
  virtual Written Write(std::string_view bytes) = 0;
  // Lets output go that flow control stopped, and tells whether the terminal takes output now; never
  // waits.
  virtual bool TakesOutput() = 0;
  // Rows and columns.
  virtual std::pair<int, int> Size() const = 0;

  TerminalLink(const TerminalLink&) = delete;
  TerminalLink& operator=(const TerminalLink&) = delete;
  TerminalLink(TerminalLink&&) = delete;
  TerminalLink& operator=(TerminalLink&&) = delete;

 protected:
  TerminalLink() = default;
};

class TerminalSession : public ScreenOutput {
 public:
  // `own_palette`: the console's palette as found, put back by the reset.
  TerminalSession(TerminalLink& link, const TerminalProfile& profile, GlyphTable glyphs,
                  std::optional<Palette> own_palette);

  // What the terminal answered at start: rendering, the set-up and the reset from now on are its own.
  void Learn(const TerminalProfile& profile);
  // What gives the terminal back, for a signal handler to write.
  const std::string& reset_bytes() const { return reset_; }

  // What questions do to the terminal besides asking.
  struct QuestionEffects {
    bool changes_pen = false;   // the pen or the cursor: the reset is owed from them on
    bool sets_palette = false;  // the PC palette: the set-up that follows need not send it again
  };
  // Writes questions as they are, before any owed set-up (which would move the cursor they may ask
  // about); false when they did not all go out.
  bool Ask(std::string_view questions, QuestionEffects effects);

  void ShowCells(const Grid& cells, const CellSet& changed) override;
  void ScrollCells(const Grid& cells) override;
  void ShowCursor(const Grid& cells, CursorPosition at) override;
  // Goes with the next output, or with EndFrame: the hide at a take-back and the repaint after it are
  // one write.
  void HideCursor() override;
  // The end of what the program draws before it reads a key or sleeps: a hide still owed goes out, and
  // where the terminal holds output (synchronized output), everything sent since the last call is one
  // frame that it shows at once.
  void EndFrame();

  // A position the terminal reported, as the grid position it stands for.
  CursorPosition GridPosition(const CursorReport& report) const;
  // The terminal's size may have changed, or it was reset: everything is drawn again at that size.
  void Redraw(const Grid& cells);
  // Something else had the terminal (a stop, a reset by the shell): the set-up goes with the next output.
  void OweSetUp() { set_up_owed_ = true; }
  // A command drew on the terminal and may have changed its size: what it shows is unknown, what was
  // kept from a stall no longer belongs there, and the set-up is owed.
  void TakeBack();
  // Output dropped while the terminal took nothing goes again, all of it, once it takes output again.
  // Never waits for a terminal that takes nothing.
  void CatchUp(const Grid& cells);
  // The terminal handed on (to a command, or for good): what a stall kept goes first, then the reset,
  // each tried once more even after a stall; nothing is owed again until the next set-up.
  void GiveBack();

  bool stalled() const { return stalled_; }

 private:
  enum class AfterStall { kDrop, kTryAgain };
  // Writes the bytes, after a cancel where a sequence was cut off. While the terminal is stalled nothing
  // is written (false), unless `after_stall` says to try again; a write that stalls keeps its rest.
  bool Write(std::string_view bytes, AfterStall after_stall);
  // Writes `bytes`, after the set-up if one is owed; inside a frame where the terminal holds output,
  // and ending it when told. A dropped write owes the set-up, and while stalled a repaint.
  void Send(std::string bytes, bool ends_frame = false);

  TerminalLink& link_;
  TerminalProfile profile_;
  GlyphTable glyphs_;
  Renderer renderer_;
  std::optional<Palette> own_palette_;
  std::string reset_;
  bool set_up_owed_ = true;
  bool palette_set_ = false;  // by the questions, since the last set-up
  bool reset_owed_ = false;
  bool frame_open_ = false;
  bool drawn_ = false;  // whether the grid was ever drawn: before, the terminal shows what it had
  bool cursor_shown_ = true;
  bool hide_owed_ = false;    // hidden in the model, not yet on the terminal
  bool stalled_ = false;      // and so the kept bytes and a repaint are owed
  std::string kept_;          // the rest of the write that stalled
  bool cancel_owed_ = false;  // a sequence was cut off: the next write cancels it first
};

}  // namespace console
