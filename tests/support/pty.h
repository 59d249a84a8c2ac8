// A pseudo-terminal pair: the door's side is the slave device, whose path
// goes into KELVANE_COMn; the test holds the master, as the caller's end.
#pragma once
#include <string>

// Reads what arrives on `fd` (a terminal or a socket) within `seconds`,
// until `until` is seen when given, or the far side's end.
std::string read_fd_for(int fd, double seconds, const std::string& until = "");

struct PtyPair {
    int master = -1;
    std::string slave;
    PtyPair();  // raw master, slave not opened
    ~PtyPair();
    void hang_up();  // closes the master: carrier loss on the slave side
    // Reads what arrives within `seconds`, until `until` is seen when given.
    std::string read_for(double seconds, const std::string& until = "");
    void write_all(const std::string& bytes);
};
