#ifndef _CCB_CCScrollViewLoader_H_
#define _CCB_CCScrollViewLoader_H_

// Declared with the control loader.
#include "CCControlLoader.h"

#endif
