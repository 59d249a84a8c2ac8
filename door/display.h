// The sysop's screen files, shown to the caller and the local screen.
#pragma once
#include <cstdint>

// A screen file to both sides, paging every 22 lines.
int16_t door_display_file(const char* path);
