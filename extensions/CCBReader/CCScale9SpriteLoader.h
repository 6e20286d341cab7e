#ifndef _CCB_CCScale9SpriteLoader_H_
#define _CCB_CCScale9SpriteLoader_H_

// Declared with the control loader.
#include "CCControlLoader.h"

#endif
