#include "engine/safe_copy.h"

#include <cstdio>
#include <string>

#include "common/activity_log.h"
#include "engine/screen_text_copy.h"
#include "platform/dos_path.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

using platform::Files;
using platform::Handle;
using platform::kNoHandle;

void Console(const std::string& line) { platform::ConsoleWriteLine(line); }
void BlankLine() { platform::ConsoleWriteLine(); }

std::string Hex2(uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// An existing file or directory by its attributes (function 43h).
bool Exists(const std::string& dosPath, bool wantDirectory) {
  uint8_t attributes = 0;
  if (Files().GetAttributes(dosPath, attributes) != platform::dos::kOk) return false;
  if ((attributes & platform::kAttrVolume) != 0) return false;
  return ((attributes & platform::kAttrDirectory) != 0) == wantDirectory;
}

void ReportSourceFailure(const std::string& source, const std::string& destination) {
  WriteLog("!  FILE ERROR - Cancelling copy of " + source);
  WriteLog("!                IO ERROR on " + destination);
  Console("* Stored File endountered IO Error - File Locked.");
}

void ReportDestinationFailure(const std::string& destination) {
  WriteLog("!  FILE ERROR - Cancelling copy of " + destination);
  WriteLog("!               IO ERROR on " + destination);
  Console("* Destination File encountered IO Error - File locked.");
}

// The log lines of a refused open test. extended is the open's own extended
// error, taken before the log is written: a log line that creates the log
// meets "file not found" on its way and would replace it.
void ReportRefusedOpen(uint16_t code, const platform::ExtendedError& extended) {
  if (code == platform::dos::kAccessDenied) WriteLog("   IO ERROR : ACCESS DENINED TO DESTINATION FILE.");
  if (code == platform::dos::kTooManyOpenFiles) WriteLog("   IO ERROR : TO MANY FILES OPEN.");
  if (code == platform::dos::kFileNotFound) WriteLog("   IO ERROR : FILE NOT FOUND.");
  if (extended.code != 0) {
    WriteLog("   EXTENDED ERROR : Locus:" + Hex2(extended.locus) + " Action:" + Hex2(extended.action) +
             " Class:" + Hex2(extended.errorClass));
  } else {
    // Without an extended error the refusal is still a refusal: not copied.
    WriteLog("!  NOT SAFE TO COPY FILE.");
  }
}

}  // namespace

bool CheckOpenState(OpenState state) {
  switch (state) {
    case OpenState::ReadWrite:
    case OpenState::WriteOnly:
      return true;
    case OpenState::ReadOnly:
      Console("* File open in read-only  mode");
      return false;
    case OpenState::Closed:
      Console("* File closed");
      return false;
    case OpenState::Unassigned:
      break;
  }
  Console("* File not assigned");
  return false;
}

std::string DirectoryOf(const std::string& dosPath) {
  size_t slash = dosPath.find_last_of('\\');
  if (slash == std::string::npos) return "";
  if (slash > 0 && dosPath[slash - 1] == ':') return dosPath.substr(0, slash + 1);
  return dosPath.substr(0, slash);
}

bool SafeCopy(const CopyCandidate& entry) {
  const std::string& source = entry.SourceFile;
  const std::string& destination = entry.DestFile;

  if (!Exists(source, false)) {
    BlankLine();
    Console("* " + source + " does not exist.");
    BlankLine();
    WriteLog("!  " + source + " DOES NOT EXIST");
    return true;
  }
  const std::string directory = DirectoryOf(destination);
  if (!Exists(directory, true)) {
    BlankLine();
    Console("* " + directory + " does not exist.");
    BlankLine();
    WriteLog("!  " + directory + " DOESN'T EXIST");
    return true;
  }
  // A set whose source screen is its own destination is already showing it;
  // rewriting the file from itself would empty it.
  if (platform::DosUpper(source) == platform::DosUpper(destination)) return true;
  if (!Exists(destination, false)) {
    WriteLog("!  DEST FILE NOT FOUND : COPYING FILE ");
    return CopyScreenFile(entry, kNoHandle);
  }

  Handle handle = kNoHandle;
  uint16_t code = Files().OpenForRewrite(destination, handle);
  if (code != platform::dos::kOk) {
    ReportRefusedOpen(code, Files().LastError());
    return false;
  }
  BlankLine();
  Console("Checking : " + destination);
  WriteLog("   Checking : " + destination);
  // The platform's open for rewrite always leaves the file open for reading
  // and writing.
  if (!CheckOpenState(OpenState::ReadWrite)) {
    Files().Close(handle);
    WriteLog("!  NOT SAFE TO COPY FILE.");
    Console("* " + destination + " is open - Not safe to copy.");
    return false;
  }
  return CopyScreenFile(entry, handle);
}

bool CopyScreenFile(const CopyCandidate& entry, Handle rewriteHandle) {
  const std::string& source = entry.SourceFile;
  const std::string& destination = entry.DestFile;

  Handle input = kNoHandle;
  if (Files().Open(source, platform::Access::Read, platform::Sharing::DenyWrite, input) != platform::dos::kOk) {
    if (rewriteHandle != kNoHandle) Files().Close(rewriteHandle);  // the old screen stays
    ReportSourceFailure(source, destination);
    return false;
  }

  // The output: the tested destination itself, or a new file beside the
  // missing one that is renamed into place once complete.
  Handle output = rewriteHandle;
  std::string newFile;
  if (rewriteHandle == kNoHandle && Files().CreateUnique(DirectoryOf(destination), newFile, output) != 0) {
    Files().Close(input);
    ReportDestinationFailure(destination);
    return false;
  }

  // The tested destination is emptied only once the new screen has been
  // read: a source that fails part-way leaves the old screen whole.
  std::function<uint16_t()> beginRewrite;
  if (rewriteHandle != kNoHandle) beginRewrite = [output] { return Files().BeginRewrite(output); };
  TextCopyResult copied = CopyScreenText(Files(), input, output, beginRewrite);
  uint16_t closedInput = Files().Close(input);
  bool finished = false;
  if (rewriteHandle != kNoHandle) {
    if (copied.ok()) {
      finished = Files().FinishRewrite(output) == platform::dos::kOk;
    } else {
      Files().Close(output);  // abandons the rewrite
    }
  } else {
    finished = copied.ok() && Files().Close(output) == platform::dos::kOk &&
               Files().Rename(newFile, destination) == platform::dos::kOk;
    if (!finished) {
      if (!copied.ok()) Files().Close(output);
      Files().Delete(newFile);
    }
  }
  (void)closedInput;  // a source that fails to close was read completely all the same

  if (copied.readError != 0) {
    ReportSourceFailure(source, destination);
    return false;
  }
  if (!finished) {
    ReportDestinationFailure(destination);
    return false;
  }
  WriteLog("   COPIED " + source + " => " + destination);
  return true;
}

}  // namespace kaliven
