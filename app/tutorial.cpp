// The welcome screen and the help pages, from the sysop's screen files or
// from the built-in texts.
#include <cstdlib>

#include "app/tutorial.h"
#include "door/color.h"
#include "door/display.h"
#include "door/ending.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "door/startup.h"
#include "platform/dos.h"

namespace {
// A screen file exists when it opens for reading.
bool screen_exists(const char* name)
{
    DosFile* f = dos_fopen(name, "rt");
    if (!f)
        return false;
    // The handle only proves that the file opens; door_display_file gets the name, not this
    // handle, so it is closed here on both the shown and the skipped path.
    dos_fclose(f);
    return true;
}

// The first file of the chain that exists is shown; false when none does.
bool show_first(const char* const* chain)
{
    // The chain has no length, so its closing nullptr is what stops the loop; order is preference,
    // and files after the first hit are not tried.
    for (; *chain; chain++) {
        if (screen_exists(*chain)) {
            door_display_file(*chain);
            return true;
        }
    }
    return false;
}

// Waits for one key, then wipes the prompt: the first return goes back to the line's start, blanks
// cover the text, and the second return leaves the cursor there for the next output. A longer
// prompt needs as many more blanks.
void continue_prompt()
{
    door_set_color(15, 0);
    door_printf("Press any key to Continue...");
    door_getch();
    door_printf("\r                            \r");
}

void help_text_1(bool coloured)
{
    if (coloured) {
        door_set_color(11, 0);
        door_printf("\nMany people ask why %s uses LHA.EXE for compressing\n", door.sysop_name);
    } else {
        door_printf("Many people ask why %s uses LHA.EXE for compressing\n", door.sysop_name);
    }
    door_printf("their files. Well, basically its because it shows to have the best\n");
    door_printf("compression around. Unfortunately, many people do not know about it.\n");
    door_printf("This program is designed to help you out\n\n");
    door_printf("First of all, download LHA213.EXE. This is the latest version around\n");
    door_printf("%s has it laying around somewhere.\n\n", door.sysop_name);
    door_printf("Once you get LHA213, make a directory for it and copy it in there.\n");
    door_printf("Lets say you created LHA on your C Drive.\n\nMD C:\\LZH\nCOPY C:\\QM\\DOWNLOAD\\LHA213.EXE C:\\LZH\n\n");
    door_printf("Then type LHA213.EXE. LHA213.EXE is a self extracting archive. It will\nuncompress a few files.\n\n");
}

void help_text_2()
{
    // The prompt after page one left colour 15 set, so this page sets its own.
    door_set_color(11, 0);
    door_printf("Of these, you need LHA.EXE. Read the documentation for the authors \nsuggestions on running the software.\n\n");
    door_printf("Usually you will use this: \n\nLHA A [filename] \n\nto add files to/create an archive, and use this: \n\nLHA E [filename]\n\nto decompress a file.\n");
    door_printf("\nI hope you enjoyed this little tutorial!\n\n");
}

constexpr const char* welcome_chain[] = {"welcome.rip", "welcome.ans", "welcome.asc", nullptr};
constexpr const char* help1_rip[] = {"help1.rip", "help1.ans", "help1.asc", nullptr};
constexpr const char* help1_ansi[] = {"help1.ans", "help1.asc", nullptr};
constexpr const char* help1_plain[] = {"help1.asc", nullptr};
constexpr const char* help2_rip[] = {"help2.rip", "help2.ans", "help2.asc", nullptr};
constexpr const char* help2_ansi[] = {"help2.ans", "help2.asc", nullptr};
constexpr const char* help2_plain[] = {"help2.asc", nullptr};
}  // namespace

void show_tutorial()
{
    // Only a RIPscrip caller gets a welcome screen. With no welcome file the prompt is skipped
    // too, as there would be nothing to pause on.
    if (rip && show_first(welcome_chain))
        continue_prompt();

    // rip is tested first because detection sets door.ansi along with it. With rip 0 and door.ansi
    // 1 the chain is help1.ans, then help1.asc; if neither opens, show_first returns false and the
    // built-in text is printed.
    const char* const* help1 = rip ? help1_rip : door.ansi ? help1_ansi : help1_plain;
    if (!show_first(help1))
        help_text_1(rip || door.ansi);
    continue_prompt();

    const char* const* help2 = rip ? help2_rip : door.ansi ? help2_ansi : help2_plain;
    if (!show_first(help2))
        help_text_2();
    continue_prompt();

    door_printf(" Thanks for learning LHA with Kelvane - happy archiving!\n");
    // This function is declared noreturn, so door_end must not come back here.
    door_end("the end of the tutorial");
}
