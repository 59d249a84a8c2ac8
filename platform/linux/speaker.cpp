// The PC speaker on the host: the sysop's terminal bell, once a tone.
#include "platform/linux/terminal.h"
#include "platform/speaker.h"

namespace {
bool sounding = false;
}  // namespace

void speaker_tone(int hz)
{
    if (hz > 0 && !sounding)
        linux_host::term_bell();
    sounding = hz > 0;
}
void speaker_off() { sounding = false; }
