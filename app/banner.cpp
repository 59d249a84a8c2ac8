// The banner and the question to the caller's terminal: RIPscrip or not.
#include "app/tutorial.h"
#include "door/color.h"
#include "door/input.h"
#include "door/output.h"
#include "door/session.h"
#include "door/text.h"
#include "platform/dos.h"

int16_t rip = 0;

namespace {
// 76 characters each, the text centred between blanks.
constexpr char TITLE_LINE[] =
    "              Kelvane v2.01  -  the LHA archiver tutorial door              \n";
constexpr char NOTICE_LINE[] =
    "   Where to get LHA, how to install it, and how to pack and unpack files    \n";
static_assert(sizeof TITLE_LINE - 2 == 76 && sizeof NOTICE_LINE - 2 == 76);

// A RIPscrip terminal answers ESC [ ! with "RIPSCRIP" and six more
// characters (its version). The first character that differs stops the
// reading; what follows it stays queued.
void detect_rip()
{
    static const char reply[] = "RIPSCRIP";
    if (!door_key_pressed()) {
        rip = 0;
        return;
    }
    for (const char* p = reply; *p; p++) {
        const int key = upper_letter(door_getch());
        if (key != *p)  // an extended key (Ins is 256 + 'R') never matches
            return;
    }
    rip = 1;
    door.ansi = 1;
    for (int i = 0; i < 6; i++)
        door_getch();
}
}  // namespace

void show_banner()
{
    door_set_color(10, 4);
    door_clear_screen();
    door_printf("%s", TITLE_LINE);
    door_set_color(9, 4);
    door_printf("%s", NOTICE_LINE);
    dos_delay(500);
    door_set_color(9, 0);
    door_printf("\x1b[!");
    dos_delay(500);
    detect_rip();
    show_tutorial();
}
