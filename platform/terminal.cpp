// Terminal start-up, presentation and restoration on every way out.
#include "platform/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/exit_cleanup.h"
#include "platform/key_decoder.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/terminfo_keys.h"

namespace kaliven::platform {

// --- State -------------------------------------------------------------------
//
// The restoration runs from signal handlers too, so what it needs is kept
// in plain static storage: the original termios and a ready-made byte string
// (two buffers, so a handler never sees one half rewritten).

namespace {

constexpr int kTerminalFd = STDOUT_FILENO;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

struct RestoreBytes {
  char bytes[128];
  size_t length;
};

volatile sig_atomic_t started = 0;
volatile sig_atomic_t activeRestore = 0;
volatile sig_atomic_t sizeChanged = 0;
RestoreBytes restoreBuffers[2];
termios originalMode{};
TerminalOptions startOptions;
TerminalSize terminalSize;
bool exitHookInstalled = false;
bool numericKeypad = true;   // the program's NumLock state
int preparedLowestRow = -1;  // what the restore bytes were made for
bool preparedKeypad = false;
struct sigaction previousActions[kSignalCount];
struct sigaction previousWinchAction;

Presenter& ThePresenter() {
  static Presenter presenter;
  return presenter;
}

// Async-signal-safe: write(2) only.
void WriteAll(const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(kTerminalFd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

TerminalSize QuerySize() {
  winsize size{};
  if (ioctl(kTerminalFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {};
}

// The bytes that end our use of the terminal: default attributes, the
// keypad back in numeric mode, cursor shown, mouse reports off, and either
// the normal screen back or the cursor below the last screen, which stays
// visible (terminal.h says where).
void PrepareRestoreBytes() {
  const Presenter& presenter = ThePresenter();
  std::string bytes = "\x1b[0m";
  if (startOptions.mouse) bytes += "\x1b[?1006l\x1b[?1000l";
  if (presenter.KeypadModeSent()) bytes += "\x1b>";
  bytes += "\x1b[?25h";
  const int lowest = presenter.LowestRowInUse();
  if (startOptions.alternateScreen) {
    bytes += "\x1b[?1049l";
  } else if (terminalSize.rows > TextScreen::kRows && !presenter.TerminalTooSmall()) {
    bytes += "\x1b[" + std::to_string(TextScreen::kRows + 1) + ";1H";
  } else if (lowest < terminalSize.rows) {
    bytes += "\x1b[" + std::to_string(lowest + 1) + ";1H";
  } else {
    bytes += "\x1b[" + std::to_string(terminalSize.rows) + ";1H\r\n";
  }
  preparedLowestRow = lowest;
  preparedKeypad = presenter.KeypadModeSent();
  const int next = 1 - activeRestore;
  std::memcpy(restoreBuffers[next].bytes, bytes.data(), bytes.size());
  restoreBuffers[next].length = bytes.size();
  activeRestore = next;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreNow() {
  if (started == 0) return;
  started = 0;
  const RestoreBytes& bytes = restoreBuffers[activeRestore];
  WriteAll(bytes.bytes, bytes.length);
  tcsetattr(kTerminalFd, TCSADRAIN, &originalMode);
}

void OnFatalSignal(int signalNumber) {
  const int savedErrno = errno;
  RestoreNow();
  RunSignalCleanup(signalNumber);
  errno = savedErrno;
  // SA_RESETHAND put the default action back: the re-raised signal ends the
  // process with the status a shell expects, as soon as this handler returns.
  raise(signalNumber);
}

void OnWindowChange(int) { sizeChanged = 1; }

void RestoreAtExit() { RestoreTerminal(); }

void InstallSignalHandlers() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction action{};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(kSignals[i], nullptr, &previousActions[i]);
    // A signal the parent told us to ignore (nohup) stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, nullptr);
  }
  struct sigaction winch{};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &previousWinchAction);
}

void RemoveSignalHandlers() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &previousActions[i], nullptr);
  }
  sigaction(SIGWINCH, &previousWinchAction, nullptr);
}

// Upper case without "-" and "_": "utf-8", "UTF8" and "Utf_8" compare equal.
std::string CharsetKey(const char* text) {
  std::string key;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '-' || *c == '_') continue;
    key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*c))));
  }
  return key;
}

bool Set(const char* text) { return text != nullptr && *text != '\0'; }

bool Utf8OutputFromEnvironment() {
  const char* codeset = "";
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (Set(name)) break;
  }
  return Utf8OutputFor(std::getenv("KALIVEN_CHARSET"), codeset, name);
}

}  // namespace

// --- Start-up and restoration ------------------------------------------------

namespace {
std::optional<bool> utf8Override;
}

bool Utf8OutputFor(const char* charsetVariable, const char* localeCodeset, const char* localeName) {
  if (Set(charsetVariable)) {
    const std::string asked = CharsetKey(charsetVariable);
    if (asked == "CP437" || asked == "IBM437" || asked == "437") return false;
    if (asked == "UTF8") return true;
  }
  // A locale that could not be loaded reports the C locale's character set,
  // so its name is looked at too.
  if (Set(localeCodeset) && CharsetKey(localeCodeset).find("437") != std::string::npos) return false;
  if (Set(localeName) && CharsetKey(localeName).find("437") != std::string::npos) return false;
  return true;
}

bool Utf8Output() {
  if (utf8Override) return *utf8Override;
  static const bool utf8 = Utf8OutputFromEnvironment();
  return utf8;
}

bool TerminalCanShowScreen() { return isatty(kTerminalFd) != 0 && CurrentTerminfoEntry().fullScreen; }

void SetUtf8OutputForTesting(std::optional<bool> utf8) { utf8Override = utf8; }

bool StartTerminal(TerminalOptions options) {
  if (started != 0) return true;
  if (Headless() || isatty(kTerminalFd) == 0) return false;
  if (tcgetattr(kTerminalFd, &originalMode) != 0) return false;

  termios mode = originalMode;
  // Keys as typed, no echo; Ctrl-C and the like still raise their signals.
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(kTerminalFd, TCSADRAIN, &mode) != 0) return false;

  startOptions = options;
  terminalSize = QuerySize();
  LearnTerminfoKeys(CurrentTerminfoEntry());
  SetInputModes(InputModes{Utf8Output(), numericKeypad});

  Presenter& presenter = ThePresenter();
  presenter = Presenter(PresenterOptions{Utf8Output(), Monochrome(), terminalSize.rows, terminalSize.columns});
  if (!numericKeypad && CurrentTerminfoEntry().keypadModes) presenter.SetNumericKeypad(false);
  PrepareRestoreBytes();
  std::string begin;
  if (options.alternateScreen) begin += "\x1b[?1049h";
  if (options.mouse) begin += "\x1b[?1000h\x1b[?1006h";
  WriteAll(begin.data(), begin.size());

  started = 1;
  InstallSignalHandlers();
  if (!exitHookInstalled) {
    std::atexit(RestoreAtExit);
    exitHookInstalled = true;
  }
  return true;
}

void RestoreTerminal() {
  if (started == 0) return;
  Present();  // the last screen stays visible as it was drawn
  RestoreNow();
  RemoveSignalHandlers();
}

bool TerminalStarted() { return started != 0; }

TerminalSize CurrentTerminalSize() { return terminalSize; }

bool SetNumericKeypad(bool on) {
  const bool previous = numericKeypad;
  numericKeypad = on;
  InputModes modes = CurrentInputModes();
  modes.numericKeypad = on;
  SetInputModes(modes);
  if (started != 0 && CurrentTerminfoEntry().keypadModes) ThePresenter().SetNumericKeypad(on);
  return previous;
}

bool NumericKeypad() { return numericKeypad; }

bool TerminalResizePending() { return started != 0 && sizeChanged != 0; }

// --- Presentation ------------------------------------------------------------

void Present() {
  if (started == 0) return;
  Presenter& presenter = ThePresenter();
  const bool resized = sizeChanged != 0;
  if (resized) {
    sizeChanged = 0;
    terminalSize = QuerySize();
    presenter.SetTerminalSize(terminalSize.rows, terminalSize.columns);
    presenter.Invalidate();
  }
  const std::string bytes = presenter.Update(Screen());
  WriteAll(bytes.data(), bytes.size());
  if (resized || presenter.LowestRowInUse() != preparedLowestRow || presenter.KeypadModeSent() != preparedKeypad) {
    PrepareRestoreBytes();
  }
}

}  // namespace kaliven::platform
