// Single-instance lock: an advisory lock (flock) on a lock file named after the lock, in $XDG_RUNTIME_DIR
// (one per user session) or else a private folder of the user's in the temp folder (or, when that one is
// not safely ours, in the user's cache folder). The lock ends with the process, crash included.
// Called by the client's start-up ("VLMCLIENT") and the updater ("VLMUPDATER"; and whether the client
// runs, before it starts it).
#pragma once

#include <string>

// Takes the lock `name` ("VLMCLIENT", "VLMUPDATER"): true means another instance holds it (and nothing is
// kept); false means this process now holds it (or the lock could not be made at all). One lock per
// process: taking another releases the previous one.
bool utils_lock_instance(const std::string& name);
// Releases the lock taken above (the process end releases it too).
void utils_unlock_instance();
// Whether some holder (another process, or this one's own lock) has the lock `name` right now; keeps
// nothing.
bool utils_instance_running(const std::string& name);
