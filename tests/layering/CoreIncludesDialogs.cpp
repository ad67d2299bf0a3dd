// Must not compile: the core cannot reach the dialogs above it.
#include "dialogs/SharedDialogs.h"
