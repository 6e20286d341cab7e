#ifndef _CCB_CCMENUITEMIMAGELOADER_H_
#define _CCB_CCMENUITEMIMAGELOADER_H_

// Declared with the menu item loader.
#include "CCMenuItemLoader.h"

#endif
