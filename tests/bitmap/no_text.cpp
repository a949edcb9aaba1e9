// The bitmap tests draw no text: an empty text backend satisfies the Canvas.
#include "graphics/text.h"

void renderText(Canvas&, int32_t, int32_t, const char*, int32_t, uint32_t) {}
