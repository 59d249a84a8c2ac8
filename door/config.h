// The configuration file the command line names, and the local logon or
// the drop file it points to.
#pragma once

// Reads both into the session record; a fault in either is a start-up
// failure (door_fail).
void read_config();
