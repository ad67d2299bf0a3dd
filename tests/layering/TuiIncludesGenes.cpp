// Must not compile: the widget layer knows nothing of genes.
#include "workspace/GeneWorkspace.h"
