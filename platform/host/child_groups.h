// The host programs a run starts (a print command, the spooler, a program of a page script)
// each lead a process group of their own, so that whatever they start in turn can be ended
// with them. This table keeps those groups, so that none outlives the job that started it,
// nor the process, however it ends: a normal end (an atexit handler, registered with the
// first group, which first sends what is staged for the process's end, staged_state.h), a signal
// that ends the process (the terminal frontend's handlers call EndAllChildGroups before the process
// goes), or a stop and continue (the groups stop and go on with it, so that a stopped viewer leaves
// no print command running).
//
// This is process-wide state, as the terminal's restore is: a signal handler can reach
// nothing else. It is a fixed table of plain integers, and everything that walks it is
// async-signal-safe (kill, waitpid, nanosleep and clock_gettime only).
#pragma once

#include <sys/types.h>

namespace platform {

// How long a group that was sent SIGTERM has to end before it gets SIGKILL.
inline constexpr int kChildGroupGraceMs = 300;

// Makes this process the one that reaps what its child groups leave behind (their processes
// whose parent has gone come to it, not to init, which may not reap them) and ends the groups
// still kept at a normal exit. A child takes this from its parent when it is started, so it
// is called before the first child is: each start of a host program calls it. Idempotent.
void PrepareChildGroups();

// Starts keeping `group`: a child of this process that leads its own process group (it has
// called setpgid(0, 0) or setsid()). False when the table is full: the caller should then end
// the child itself (EndChildGroup still works on a group that is not kept).
bool KeepChildGroup(pid_t group);

// Ends the group led by the child `group`: SIGTERM to every process in it, up to
// kChildGroupGraceMs for them to go, then SIGKILL to what is left. The leader is reaped here
// unless `leaderReaped` says the caller has already waited for it; its wait status (as
// waitpid gives it) comes back in `status` when it was reaped here. The group is no longer
// kept afterwards.
void EndChildGroup(pid_t group, bool leaderReaped, int* status = nullptr);

// Forgets `group` without touching it: its leader has been reaped and nothing of it is left
// (kill(-group, 0) finds nobody).
void ForgetChildGroup(pid_t group);

// True while some process of `group` still runs (or is a zombie not yet reaped).
bool ChildGroupAlive(pid_t group);

// Ends every group still kept, as EndChildGroup does, all at once: one SIGTERM to each, one
// grace period for all of them. Async-signal-safe.
void EndAllChildGroups();

// Sends SIGSTOP to every group kept, and later SIGCONT: the process is being stopped and
// continued. Async-signal-safe.
void StopAllChildGroups();
void ContinueAllChildGroups();

}  // namespace platform
