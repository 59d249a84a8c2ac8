// The session's text fields, each NUL-terminated within its size.
#pragma once
#include <cstring>

#include "door/reading.h"
#include "door/session.h"
#include "tests/fuzz/fuzz_support.h"

inline void check_session_fields()
{
    const char* fields[] = {door.user_name, door.first_name, door.door_name, door.city,     door.phone,
                            door.sysop_name, door.bbs_name,  door.alias,     door.drop_path};
    for (const char* f : fields)
        fuzz_check(memchr(f, 0, DOOR_TEXT) != nullptr, "a text field without its NUL");
    fuzz_check(cur_file == nullptr && sim_files_open() == 0, "the file left open");
}

// A start-up that failed did so with its message and code 1.
inline void check_startup_end(int code)
{
    if (code < 0)
        check_session_fields();
    else
        fuzz_check(code == 1 && !sim_console().empty(), "a start-up failure without code 1 and its message");
}
