#include "replay/snapshot.h"
