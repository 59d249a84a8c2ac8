// Kelvane: the LHA tutorial door.
#include "app/tutorial.h"
#include "app/usage.h"
#include "door/session.h"

int main(int argc, char** argv)
{
    if (door_usage(argc, argv))
        return 0;
    door_argc = argc;
    door_argv = argv;
    door_init();
    copy_text(door.door_name, "Kelvane v" KELVANE_VERSION, DOOR_TEXT);
    show_banner();
}
