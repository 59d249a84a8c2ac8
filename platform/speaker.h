// The PC speaker.
#pragma once

// Start a tone of `hz` hertz; it sounds until speaker_off.
void speaker_tone(int hz);
void speaker_off();
