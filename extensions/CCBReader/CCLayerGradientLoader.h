#ifndef _CCB_CCLayerGradientLoader_H_
#define _CCB_CCLayerGradientLoader_H_

// Declared with the layer loader.
#include "CCLayerLoader.h"

#endif
