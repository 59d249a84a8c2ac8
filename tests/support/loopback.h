// TCP on the loopback, as a test reaches a door behind a listening service.
#pragma once

// A port on the loopback that was free a moment ago; -1 when none was found.
int free_port();
// Connects to the port once something listens there (within five seconds);
// -1 when nothing did.
int connect_when_listening(int port);
