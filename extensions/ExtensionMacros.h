#ifndef __EXTENSIONMARCROS_H__
#define __EXTENSIONMARCROS_H__

#include "CCPlatformMacros.h"

#endif
