#ifndef __COCOS2D_EXT_H__
#define __COCOS2D_EXT_H__

// One include for the engine's extensions; each part adds its headers here.

#include "GUI/CCScrollView/CCScrollView.h"
#include "GUI/CCScrollView/CCSorting.h"
#include "GUI/CCScrollView/CCTableView.h"
#include "GUI/CCScrollView/CCTableViewCell.h"

#endif
