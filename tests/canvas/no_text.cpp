// A text backend that draws nothing: the Canvas tests don't test text, and
// this keeps them free of any font library.
#include "graphics/text.h"

void renderText(Canvas&, int32_t, int32_t, const char*, int32_t, uint32_t) {}
