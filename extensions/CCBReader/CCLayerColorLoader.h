#ifndef _CCB_CCLayerColorLoader_H_
#define _CCB_CCLayerColorLoader_H_

// Declared with the layer loader.
#include "CCLayerLoader.h"

#endif
