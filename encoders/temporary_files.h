#pragma once
// Files written under a temporary name in their own folder and renamed over
// their name only when complete: ".NAME.PID.N.tmp", N counting in this
// process. Every temporary of the process is known here, so that SIGINT and
// SIGTERM remove them before the process ends by the signal. Each is locked
// (flock) by its writer until it is renamed or removed, so that a later run
// can tell one left by a process that no longer runs (after SIGKILL or a
// power cut) and remove it: the lock goes with the process, whichever PID
// namespace or machine it ran in, where the number in the name may belong
// to another process or to none.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace encoders {

// Makes a fresh temporary for name in folder (a folder's descriptor), never
// one that a link points to, locked until it is committed or discarded, and
// sets temporary to its name. Returns its descriptor, or -1 with errno set
// when it cannot be made (EINTR once the process is ending by a signal).
int CreateTemporary(int folder, std::string_view name, std::string& temporary);

// Renames temporary over name and returns 0; on failure removes it and
// returns the system's reason.
int CommitTemporary(int folder, const std::string& temporary, std::string_view name);

// Removes a temporary that will not be committed.
void DiscardTemporary(int folder, const std::string& temporary);

// Whether entry is a temporary name of this tool's making.
bool IsTemporaryName(std::string_view entry);

// The name a temporary was made for, when entry is one of this tool's
// making; empty otherwise.
std::string TemporaryFor(std::string_view entry);

// Removes entry, a temporary in folder, when it is a regular file that no
// process holds locked: its writer has gone without renaming it. One of
// this process's own, or one whose lock cannot be tried (a file system
// without locks, a file this user may not read), is left.
void RemoveIfAbandoned(int folder, const std::string& entry);

// The folder part of path ("." when it has none) and its last part.
std::pair<std::string, std::string> FolderAndName(std::string path);

// Calls see with each name in folder (a folder's descriptor).
void ForEachName(int folder, const std::function<void(const std::string& name)>& see);

// From now on SIGINT and SIGTERM remove every temporary, then end the
// process by the signal. Call before any thread starts: threads inherit the
// blocked signals, and one thread of its own waits for them.
void RemoveTemporariesOnSignal();

}  // namespace encoders
