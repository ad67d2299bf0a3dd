// Must not build: a core file cannot reach the widget layer by a relative path
// either, which the compiler would find beside the file, past the staged headers.
#include "../../tui/Program.h"
