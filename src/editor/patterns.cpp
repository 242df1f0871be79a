#include "editor/patterns.h"
