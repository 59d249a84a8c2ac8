// Drop files of the BBS families as their BBSes write them, for the reader
// tests and the runs of the real binary. Each names the same remote caller:
// Wanda Caller (handle WandaC; in capitals in PCBoard's files) on COM2 at
// 9600, security 77, 33 minutes left, node 3, ANSI, and an error-correcting
// connection where the format says so.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

std::vector<std::string> callinfo_bbs_lines();  // 35 lines
std::vector<std::string> sfdoors_dat_lines();   // 24 lines
std::vector<std::string> chain_txt_lines();     // 31 lines, 21 of them read
std::vector<std::string> tribbs_sys_lines();    // 19 lines
// A telnet caller on handle 5; the door's port is then always COM1.
std::vector<std::string> door32_sys_lines();    // 11 lines

// Every line followed by eol.
std::string join_lines(const std::vector<std::string>& lines, const std::string& eol = "\n");

// PCBOARD.SYS: texts are padded with blanks to their field's size (give
// the padding yourself for NULs); bytes no field uses are 'x'.
struct PcbSys {
    char graphics = 'Y';
    std::string speed = "9600";
    std::string name = "WANDA CALLER";
    int minutes = 33;          // 16 bits, low byte first
    int node = 3;              // one byte
    int port = '2';            // one byte
    size_t size = 128;         // 128 as PCBoard 14 writes it, 144 from 15 on
    std::string bytes() const;
};

// USERS: the first record, 400 bytes, then `size - 400` more.
struct PcbUsers {
    std::string city = "SPRINGFIELD, IL";
    std::string phone = "217-555-0100";
    int security = 77;
    size_t size = 400;
    std::string bytes() const;
};
