/*
 * Reads the variable at each call and returns the environment's own string, uncopied.
 */
#include "platform/common/shell_setting.h"

#include <cstdlib>

const char* shell_setting()
{
    const char* program = getenv("KELVANE_SHELL");
    return program && *program ? program : nullptr;
}
