#include "editor/text.h"
