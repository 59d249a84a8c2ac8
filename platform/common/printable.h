// Text from outside (a setting, a command-line argument) made safe to show
// in a message: a control byte or a byte outside ASCII is shown as '?'.
#pragma once
#include <string>

std::string printable(const char* text);
