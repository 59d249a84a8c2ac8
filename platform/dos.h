// DOS services: time of day, delays, files, directories, the command
// interpreter and the console.
#pragma once
#include <cstddef>
#include <cstdint>

struct DosTime {
    uint8_t hour, minute, second, hundredths;
};
void dos_get_time(DosTime* t);

// Waits `ms` milliseconds; the screen is brought up to date first.
void dos_delay(int ms);

// Files. Paths are DOS paths: '\' and '/' both separate, and each name is
// looked up exactly first and then without regard to letter case. Mode
// "rt" drops every carriage return and ends the file at Ctrl-Z; "rb" gives
// the bytes as they are. Only reading is offered.
struct DosFile;
DosFile* dos_fopen(const char* path, const char* mode);  // null on failure
int dos_fgetc(DosFile* f);                 // 0-255, or -1 at end or error
int dos_ungetc(int c, DosFile* f);         // puts back the character just read, as ungetc
char* dos_fgets(char* buf, int size, DosFile* f);  // fgets semantics
size_t dos_fread(void* buf, size_t size, DosFile* f);  // bytes read
// As dos_fgetc would give them, up to `size` of what the file has read
// ahead, reading on only when none is left: 0 at the end or an error.
size_t dos_fread_some(void* buf, size_t size, DosFile* f);
int dos_feof(DosFile* f);
int dos_ferror(DosFile* f);
int dos_fclose(DosFile* f);                // 0, or -1 when closing failed
// 1 when something exists under the path (the access-mode-0 test), else 0.
int dos_file_exists(const char* path);
// For a message to the sysop: the host's own name for the path, and why no
// file under it can be opened (which directory was found and which name
// in it was not, each name looked up as above; or what the host refused).
// `why` is empty when the file opens. Both are cut to fit.
void dos_path_explain(const char* path, char* host, size_t host_size, char* why, size_t why_size);

// Current drive (0 = A:) and directory ("\" for the root, no drive letter;
// empty when it cannot be told). Setting the directory just got takes the
// very directory it came from, whatever its name.
int dos_get_drive();
void dos_set_drive(int drive);
void dos_get_dir(char* buf, size_t size);
int dos_set_dir(const char* path);  // 0 on success, -1 on failure

// 1 when the sysop has allowed the command interpreter for this door, else
// 0: on a BBS the door's terminal is often the caller's.
int dos_shell_enabled();
// Runs the command interpreter the sysop allowed interactively on the
// console and waits for it to end; the local screen is handed over and
// taken back as it was. 0 once it has ended, or at once when there is no
// console to hand over or it is not enabled; -1 when it could not be
// started.
int dos_run_shell();

// The console: start-up messages and the local logon. Output written while
// the screen is taken over is shown once the terminal is given back.
void dos_console_write(const char* text, size_t len);
// Reads one line into buf (at most size - 1 characters, the newline and
// anything past the limit dropped). Null at end of input.
char* dos_console_gets(char* buf, size_t size);
