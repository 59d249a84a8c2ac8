// Kelvane: the LHA tutorial door.
#include "app/tutorial.h"
#include "door/session.h"

int main(int argc, char** argv)
{
    door_argc = argc;
    door_argv = argv;
    door_init();
    copy_text(door.door_name, "Kelvane v2.01", DOOR_TEXT);
    show_banner();
}
