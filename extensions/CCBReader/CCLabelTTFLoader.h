#ifndef _CCB_CCLabelTTFLoader_H_
#define _CCB_CCLabelTTFLoader_H_

// Declared with the sprite loader.
#include "CCSpriteLoader.h"

#endif
