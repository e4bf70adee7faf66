// Files a process must not leave behind, on every way out it can catch.
//
// A file registered here (by its host path) is deleted when the process
// ends through exit() or is ended by SIGINT, SIGTERM or SIGHUP; its owner
// forgets it once it has removed or renamed it itself. A signal ending also
// appends one prepared line to a prepared file (the node's activity log),
// so that an unattended run that was stopped leaves a trace.
//
// The signal handlers are installed with the first registration, for each
// of the three signals that is not ignored (nohup) at that moment. A handler
// that was there before (the terminal's) is called after the cleanup; the
// signal then ends the process with its usual status. A handler installed
// later that takes the signal over calls RunSignalCleanup itself.
//
// Everything a handler touches is prepared beforehand in static storage, so
// the cleanup is async-signal-safe: unlink(2), open(2), write(2), close(2).
#pragma once

#include <string_view>

namespace kaliven::platform {

// Registers hostPath for deletion at exit and on the signals; returns the
// slot to forget it by, or -1 when the table is full or the path too long
// (the file is then simply not cleaned up).
int RemoveOnExit(std::string_view hostPath);
// Forgets a slot of RemoveOnExit (-1 is ignored).
void ForgetOnExit(int slot);

// The line appended (with CR LF) to hostPath when a signal ends the process;
// "#" in line is replaced by the signal's number. An empty path sets none.
void SetSignalEndingNote(std::string_view hostPath, std::string_view line);

// Deletes every registered file and appends the signal ending note, once
// per process. Async-signal-safe; for signal handlers that take one of the
// three signals over.
void RunSignalCleanup(int signalNumber);

}  // namespace kaliven::platform
