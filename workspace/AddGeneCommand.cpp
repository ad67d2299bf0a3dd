#include "workspace/WorkspaceCommands.h"

namespace workspace {

void addGene() {}

} // namespace workspace
