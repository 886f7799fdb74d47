// Runs programs side by side, each in an 80x25 pseudo-terminal of its own whose output goes through
// libvterm, and reports what each costs and what it shows over a measured window.
// Usage: screen_meter [--seconds S] [--warm-up S] label=program...
// Prints a header line, then one tab-separated line per program: label, % of a core, wake-ups/s,
// bytes/s, cell changes/s, cells changed per frame/s, resident kB at the window's start and end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kColumns = 80;
// What a display refreshing at 60 Hz can show of the changes.
constexpr std::chrono::microseconds kFrame{16'667};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "screen_meter: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// What a cell looks like, packed so that two looks compare at once: the colours as libvterm would paint
// them, so that an indexed colour and its RGB value count as the same.
struct Look {
  uint32_t glyph = 0;
  uint32_t fg = 0;
  uint32_t bg = 0;
  uint32_t attributes = 0;
  friend bool operator==(const Look&, const Look&) = default;
};

// The process's figures that grow as it runs, from /proc.
struct Usage {
  double cpu_seconds = 0;            // schedstat: time on a processor
  long long voluntary_switches = 0;  // each one a sleep, and so a wake-up after it
  long long resident_kb = 0;
};

Usage UsageOf(pid_t pid) {
  Usage usage;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream schedstat(proc + "/schedstat");
  long long nanoseconds = 0;
  if (schedstat >> nanoseconds) usage.cpu_seconds = static_cast<double>(nanoseconds) * 1e-9;
  std::ifstream status(proc + "/status");
  std::string line;
  while (std::getline(status, line)) {
    const auto value = [&](std::string_view key) { return std::strtoll(line.c_str() + key.size(), nullptr, 10); };
    if (line.rfind("VmRSS:", 0) == 0) usage.resident_kb = value("VmRSS:");
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) usage.voluntary_switches = value("voluntary_ctxt_switches:");
  }
  return usage;
}

class Meter {
 public:
  Meter(std::string label, std::string program) : label_(std::move(label)), program_(std::move(program)) {}
  ~Meter() {
    if (vterm_) vterm_free(vterm_);
  }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

  void Start() {
    OpenPty();
    pid_ = fork();
    if (pid_ < 0) Die("fork");
    if (pid_ == 0) Exec();
    close(slave_);
    vterm_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &Meter::OnReply, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, 1);
    // Every cell as it is written, so that no change hides behind a later one.
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
    static const VTermScreenCallbacks kCallbacks = [] {
      VTermScreenCallbacks callbacks{};
      callbacks.damage = &Meter::OnDamage;
      return callbacks;
    }();
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }

  int master() const { return master_; }

  // Reads what the program wrote and puts it through the terminal; false once the program has gone.
  bool Read() {
    std::array<char, 1 << 16> buffer;
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    bytes_ += static_cast<unsigned long long>(n);
    vterm_input_write(vterm_, buffer.data(), static_cast<std::size_t>(n));
    return true;
  }

  // The cells that look different from the last frame.
  void Frame() {
    for (std::size_t i = 0; i < looks_.size(); ++i) frame_changes_ += looks_[i] == framed_[i] ? 0 : 1;
    framed_ = looks_;
  }

  void BeginWindow() {
    at_begin_ = UsageOf(pid_);
    bytes_ = changes_ = frame_changes_ = 0;
    framed_ = looks_;
  }

  void EndWindow(double seconds) {
    const Usage end = UsageOf(pid_);
    std::printf("%s\t%.3f\t%.1f\t%.0f\t%.0f\t%.0f\t%lld\t%lld\n", label_.c_str(),
                100 * (end.cpu_seconds - at_begin_.cpu_seconds) / seconds,
                static_cast<double>(end.voluntary_switches - at_begin_.voluntary_switches) / seconds,
                static_cast<double>(bytes_) / seconds, static_cast<double>(changes_) / seconds,
                static_cast<double>(frame_changes_) / seconds, at_begin_.resident_kb, end.resident_kb);
  }

  void Stop() {
    kill(pid_, SIGTERM);
    while (Read()) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    close(master_);
  }

 private:
  void OpenPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Die("posix_openpt");
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) Die("opening the pty slave");
    const winsize size{kRows, kColumns, 0, 0};
    ioctl(slave_, TIOCSWINSZ, &size);
  }

  [[noreturn]] void Exec() {
    // A session of its own with the pty as its controlling terminal, as on a console of its own.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    close(slave_);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(program_.c_str(), program_.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "screen_meter: exec %s: %s\n", program_.c_str(), std::strerror(errno));
    _exit(127);
  }

  Look LookAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, {row, column}, &cell);
    const auto colour = [&](VTermColor c) {
      vterm_screen_convert_color_to_rgb(screen_, &c);
      return uint32_t{c.rgb.red} << 16 | uint32_t{c.rgb.green} << 8 | c.rgb.blue;
    };
    const uint32_t attributes = cell.attrs.bold | cell.attrs.blink << 1 | cell.attrs.reverse << 2 |
                                cell.attrs.underline << 3 | cell.attrs.italic << 5;
    return {cell.chars[0], colour(cell.fg), colour(cell.bg), attributes};
  }

  static int OnDamage(VTermRect rect, void* user) {
    auto& meter = *static_cast<Meter*>(user);
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      for (int column = rect.start_col; column < rect.end_col; ++column) {
        const Look look = meter.LookAt(row, column);
        Look& known = meter.looks_[static_cast<std::size_t>(row * kColumns + column)];
        if (look == known) continue;
        known = look;
        ++meter.changes_;
      }
    }
    return 1;
  }

  // The terminal's answers, such as the cursor report a program asks for at start.
  static void OnReply(const char* bytes, std::size_t size, void* user) {
    auto& meter = *static_cast<Meter*>(user);
    while (size > 0) {
      const ssize_t n = write(meter.master_, bytes, size);
      if (n <= 0) return;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  std::string label_;
  std::string program_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::array<Look, kRows * kColumns> looks_{};
  std::array<Look, kRows * kColumns> framed_{};
  unsigned long long bytes_ = 0;
  unsigned long long changes_ = 0;
  unsigned long long frame_changes_ = 0;
  Usage at_begin_;
};

struct Plan {
  double seconds = 10;
  double warm_up = 2;
  std::vector<std::pair<std::string, std::string>> programs;
};

std::optional<Plan> ParseArguments(int argc, char** argv) {
  Plan plan;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if ((argument == "--seconds" || argument == "--warm-up") && i + 1 < argc) {
      (argument == "--seconds" ? plan.seconds : plan.warm_up) = std::strtod(argv[++i], nullptr);
      continue;
    }
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    plan.programs.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
  }
  if (plan.programs.empty() || plan.seconds <= 0) return std::nullopt;
  return plan;
}

std::chrono::milliseconds Until(Clock::time_point when) {
  return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Plan> plan = ParseArguments(argc, argv);
  if (!plan) {
    std::fprintf(stderr, "usage: %s [--seconds S] [--warm-up S] label=program...\n", argv[0]);
    return 2;
  }
  std::vector<std::unique_ptr<Meter>> meters;
  for (const auto& [label, program] : plan->programs) meters.push_back(std::make_unique<Meter>(label, program));
  for (auto& meter : meters) meter->Start();

  const auto seconds = [](double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  const auto start = Clock::now();
  const auto begin = start + seconds(plan->warm_up);
  const auto end = begin + seconds(plan->seconds);
  auto next_frame = begin;
  bool measuring = false;
  std::vector<pollfd> fds;
  for (const auto& meter : meters) fds.push_back({meter->master(), POLLIN, 0});

  while (Clock::now() < end) {
    const auto wake = measuring ? next_frame : begin;
    if (poll(fds.data(), fds.size(), static_cast<int>(Until(wake).count())) < 0 && errno != EINTR) Die("poll");
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents != 0 && !meters[i]->Read()) {
        std::fprintf(stderr, "screen_meter: %s ended early\n", plan->programs[i].first.c_str());
        return 1;
      }
    }
    const auto now = Clock::now();
    if (!measuring && now >= begin) {
      for (auto& meter : meters) meter->BeginWindow();
      measuring = true;
    }
    while (measuring && now >= next_frame) {
      for (auto& meter : meters) meter->Frame();
      next_frame += kFrame;
    }
  }
  const double measured = std::chrono::duration<double>(Clock::now() - begin).count();
  std::printf(
      "program\t%% of a core\twake-ups/s\tbytes/s\tcell changes/s\tcells changed per frame/s\t"
      "resident kB at start\tat end\n");
  for (auto& meter : meters) meter->EndWindow(measured);
  for (auto& meter : meters) meter->Stop();
  return 0;
}
