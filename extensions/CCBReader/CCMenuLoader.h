#ifndef _CCB_CCMenuLoader_H_
#define _CCB_CCMenuLoader_H_

// Declared with the layer loader.
#include "CCLayerLoader.h"

#endif
