#ifndef _CCB_CCControlButtonLoader_H_
#define _CCB_CCControlButtonLoader_H_

// Declared with the control loader.
#include "CCControlLoader.h"

#endif
