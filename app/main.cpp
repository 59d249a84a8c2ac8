// Kelvane: the LHA tutorial door.
#include <cstring>

#include "app/tutorial.h"
#include "app/usage.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/text.h"
#include "platform/options.h"
#include "platform/watch.h"

// Settles the command line into the door's globals, then runs the session. Usage, version and
// watch requests return before door_init, so they start none; show_banner never returns, so no
// return follows it.
int main(int argc, char** argv)
{
    DoorOptions opt;
    char why[256];
    if (!platform_options(argc, argv, &opt, why, sizeof why)) {
        door_usage_error(why);
        return 1;
    }
    argc = opt.argc;
    if (door_usage(argc, argv))
        return 0;
    // Without a path after --watch, platform_watch receives a null pointer.
    if (argc >= 2 && strcmp(argv[1], "--watch") == 0)
        return platform_watch(argc >= 3 ? argv[2] : nullptr);
    door_argc = argc;
    door_argv = argv;
    door_drop_option = opt.drop;
    door_drop_option_is_file = int16_t(opt.drop_is_file);
    door_node_option = int16_t(opt.node);
    door_init();
    copy_text(door.door_name, "Kelvane v" KELVANE_VERSION, DOOR_TEXT);
    show_banner();
}
