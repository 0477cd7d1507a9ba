// Compiled with the content layer's include roots, where the viewer's headers must not be found.
#include "viewer/viewer.h"
