// Watching a node: the sysop's screen and keys of a running door, from any
// terminal of the sysop's.
#pragma once

// The session is known: its node from the drop file (0 or less when the
// file names none), a local logon or not, and the caller. The door can be
// watched from here on. Returns the session's node: `node`, or with
// `pick` the lowest node number that no running door
// of the run directory holds, taken for this door at once so that two
// doors starting together never take the same; `node` where there is no
// run directory to take one in.
int platform_session(int node, int pick, int local, const char* caller);

// `kelvane --watch [NODE]`: attaches the terminal it runs in to the door on
// NODE, or lists the running doors when NODE is null. Returns the exit code.
int platform_watch(const char* node);
