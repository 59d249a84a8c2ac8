// Start-up in its fixed order, the command line it reads, and its failures.
#pragma once
#include <cstddef>
#include <cstdint>

// The command line's positional arguments (the program's name first).
extern int door_argc;
extern char** door_argv;
// What the command line says of the drop file, for a configuration that
// serves every node: the file itself or its directory (null: configuration
// line 2), and the node (0: the drop file's; NODE_AUTO, platform/options.h:
// the first free one).
extern const char* door_drop_option;
extern int16_t door_drop_option_is_file;
extern int16_t door_node_option;

void door_init();
// A local session ends start-up when no terminal shows its screen.
void door_need_console();
// A start-up failure: the message on the console, exit code 1.
[[noreturn]] void door_fail(const char* format, ...);
// The same, and then `note` for the sysop alone on the line after it
// (door_note): what the host calls the file, and what it lacks.
constexpr size_t DOOR_NOTE = 600;
[[noreturn]] void door_fail_noted(const char* note, const char* format, ...);
