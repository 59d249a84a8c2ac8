// What the platforms ask of the DOS file services beyond the seam.
#pragma once

// Closes every file still open: a machine switched on again has none.
void dos_files_close_all();
