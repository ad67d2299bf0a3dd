// Must not compile: nothing of the widget layer is visible to the core.
#include "tui/Program.h"
