// F10: the sysop and the caller typing into one screen.
#pragma once
#include <cstdint>

#include "console/screen.h"

extern uint8_t chat_screen[SCR_BYTES];  // the screen as the chat found it
extern int16_t in_chat;                 // 1 while the chat runs

void chat_mode();
void chat_putc_wrap(int16_t ch);
