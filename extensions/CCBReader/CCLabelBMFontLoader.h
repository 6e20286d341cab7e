#ifndef _CCB_CCLabelBMFontLoader_H_
#define _CCB_CCLabelBMFontLoader_H_

// Declared with the sprite loader.
#include "CCSpriteLoader.h"

#endif
