#include "app/AppCommands.h"

namespace app {

void changeDirectory() {}

} // namespace app
