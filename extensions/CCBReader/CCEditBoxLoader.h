#ifndef _CCB_CCEditBoxLoader_H_
#define _CCB_CCEditBoxLoader_H_

// Declared with the control loader.
#include "CCControlLoader.h"

#endif
