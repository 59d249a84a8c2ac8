// A real host reads the machine's own files as they are.
#include "platform/files/file_system.h"

FileSystem& file_system() { return native_files(); }
