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

// An existing directory, or an existing regular file, by its attributes
// (function 43h). Devices, pipes and sockets (the system attribute here)
// are no screens: reading /dev/zero or a FIFO would never end.
bool Exists(const std::string& dosPath, bool wantDirectory) {
  uint8_t attributes = 0;
  if (Files().GetAttributes(dosPath, attributes) != platform::dos::kOk) return false;
  if ((attributes & (platform::kAttrVolume | platform::kAttrSystem)) != 0) return false;
  return ((attributes & platform::kAttrDirectory) != 0) == wantDirectory;
}

// A refusal that no later pass can change: the file's permissions (or its
// read-only attribute) forbid the access. A sharing conflict is reported
// with extended error 32 instead and waits for the next pass.
bool RefusedByPermission(uint16_t code, const platform::ExtendedError& extended) {
  return code == platform::dos::kAccessDenied && extended.code == platform::dos::kAccessDenied;
}

void ReportNoPermission(const std::string& what, const std::string& file) {
  WriteLog("!  NO " + what + " PERMISSION : " + file);
  Console("* " + file + " cannot be " + (what == "READ" ? "read" : "written") + ": no permission.");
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

CopyOutcome SafeCopy(const CopyCandidate& entry) {
  const std::string& source = entry.SourceFile;
  const std::string& destination = entry.DestFile;

  if (!Exists(source, false)) {
    BlankLine();
    Console("* " + source + " does not exist.");
    BlankLine();
    WriteLog("!  " + source + " DOES NOT EXIST");
    return CopyOutcome::NothingToCopy;
  }
  const std::string directory = DirectoryOf(destination);
  if (!Exists(directory, true)) {
    BlankLine();
    Console("* " + directory + " does not exist.");
    BlankLine();
    WriteLog("!  " + directory + " DOESN'T EXIST");
    return CopyOutcome::NothingToCopy;
  }
  // A set whose source screen is its own destination is already showing it;
  // rewriting the file from itself would empty it.
  if (platform::DosUpper(source) == platform::DosUpper(destination)) return CopyOutcome::NothingToCopy;
  uint8_t attributes = 0;
  if (Files().GetAttributes(destination, attributes) == platform::dos::kOk &&
      (attributes & (platform::kAttrSystem | platform::kAttrVolume)) != 0) {
    // A device or a pipe where the screen should be is no screen to rewrite.
    BlankLine();
    Console("* " + destination + " does not exist.");
    BlankLine();
    WriteLog("!  " + destination + " DOES NOT EXIST");
    return CopyOutcome::NothingToCopy;
  }
  if (!Exists(destination, false)) {
    WriteLog("!  DEST FILE NOT FOUND : COPYING FILE ");
    return CopyScreenFile(entry, kNoHandle);
  }

  Handle handle = kNoHandle;
  uint16_t code = Files().OpenForRewrite(destination, handle);
  if (code != platform::dos::kOk) {
    const platform::ExtendedError extended = Files().LastError();
    ReportRefusedOpen(code, extended);
    if (RefusedByPermission(code, extended)) {
      ReportNoPermission("WRITE", destination);
      return CopyOutcome::NothingToCopy;
    }
    return CopyOutcome::Retry;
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
    return CopyOutcome::Retry;
  }
  return CopyScreenFile(entry, handle);
}

CopyOutcome CopyScreenFile(const CopyCandidate& entry, Handle rewriteHandle) {
  const std::string& source = entry.SourceFile;
  const std::string& destination = entry.DestFile;

  Handle input = kNoHandle;
  if (uint16_t code = Files().Open(source, platform::Access::Read, platform::Sharing::DenyWrite, input);
      code != platform::dos::kOk) {
    const platform::ExtendedError extended = Files().LastError();
    if (rewriteHandle != kNoHandle) Files().Close(rewriteHandle);  // the old screen stays
    ReportSourceFailure(source, destination);
    if (RefusedByPermission(code, extended)) {
      ReportNoPermission("READ", source);
      return CopyOutcome::NothingToCopy;
    }
    return CopyOutcome::Retry;
  }

  // The output: the tested destination itself, or the missing one created
  // under a temporary name beside it and put in place once complete.
  Handle output = rewriteHandle;
  if (rewriteHandle == kNoHandle) {
    if (uint16_t code = Files().CreateForRewrite(destination, output); code != platform::dos::kOk) {
      const platform::ExtendedError extended = Files().LastError();
      Files().Close(input);
      ReportDestinationFailure(destination);
      if (RefusedByPermission(code, extended)) {
        ReportNoPermission("WRITE", DirectoryOf(destination));
        return CopyOutcome::NothingToCopy;
      }
      return CopyOutcome::Retry;
    }
  }

  // The tested destination is emptied only once the new screen has been
  // read: a source that fails part-way leaves the old screen whole.
  std::function<uint16_t()> beginRewrite;
  if (rewriteHandle != kNoHandle) beginRewrite = [output] { return Files().BeginRewrite(output); };
  TextCopyResult copied = CopyScreenText(Files(), input, output, beginRewrite);
  platform::ExtendedError finishError;
  if (!copied.ok()) finishError = Files().LastError();
  Files().Close(input);  // a source that fails to close was read completely all the same
  bool finished = false;
  if (copied.ok()) {
    finished = Files().FinishRewrite(output) == platform::dos::kOk;
    if (!finished) finishError = Files().LastError();
  } else {
    Files().Close(output);  // abandons the rewrite: the old screen, or none, stays
  }

  if (copied.readError != 0) {
    ReportSourceFailure(source, destination);
    return CopyOutcome::Retry;
  }
  if (!finished) {
    ReportDestinationFailure(destination);
    // Without a lease the new screen is written beside the old one: a folder
    // this user may not write refuses that in every pass alike.
    if (finishError.code == platform::dos::kAccessDenied) {
      ReportNoPermission("WRITE", DirectoryOf(destination));
      return CopyOutcome::NothingToCopy;
    }
    return CopyOutcome::Retry;
  }
  WriteLog("   COPIED " + source + " => " + destination);
  return CopyOutcome::Copied;
}

}  // namespace kaliven
