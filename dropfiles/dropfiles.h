// Drop-file readers: each fills the session from its BBS family's file and
// ends the program with a message when the file is missing or short.
#pragma once
#include <cstdint>

// The family's drop file: the file the command line names, else `name` in
// drop_path.
void open_drop_file(const char* name, const char* mode);
// The family's drop file as open_drop_file named it last (empty: none).
const char* drop_file_path();
// Another file of the family, always `name` in drop_path.
void open_drop_beside(const char* name, const char* mode);
// 1 when `name` is in drop_path.
int16_t drop_file_exists(const char* name);

// The conversion rules every text reader uses, on the line just read.
void drop_text(char* field);                  // Text, cut to the field's 80 characters
int32_t drop_number();                        // Number: leading blanks, sign, digits
int32_t drop_number_after_prefix();           // Number after the first three characters
int16_t drop_flag(const char* word);          // Flag: 1 when the line is exactly word
void drop_error_correcting(const char* word); // Flag that only ever raises error_correcting
void drop_skip(int lines);                    // lines that must be there, unread
void drop_close();

// The speed shown for a remote caller whose drop file says none (0): the
// one BBSes lock their ports at.
constexpr int32_t DROP_SPEED_UNSAID = 38400;
// A remote caller's speed: 0 is shown as DROP_SPEED_UNSAID, the line kept
// at the BBS's speed.
void drop_speed_given();
// After the family's reader: a line the sysop named for the drop file's
// port (COM1 when it gives none) is a remote caller's, whatever speed the
// file gives: the one drop_speed_if_named was told, else as
// drop_speed_given says.
void drop_named_line();
// The speed a file that says local still gives (DOOR32.SYS's line 3), for
// the caller on a line the sysop names. Each drop file starts without one.
void drop_speed_if_named(int32_t speed);

// Removes the blanks (32 only) at both ends of s, in place.
void strip_spaces(char* s);

void read_door_sys();
void read_dorinfo_def();
void read_callinfo_bbs();
void read_sfdoors_dat();
void read_pcboard_sys();
void read_chain_txt();
void read_tribbs_sys();
void read_door32_sys();
