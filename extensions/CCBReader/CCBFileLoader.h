#ifndef _CCB_CCBFileLoader_H_
#define _CCB_CCBFileLoader_H_

// Declared with the control loader.
#include "CCControlLoader.h"

#endif
