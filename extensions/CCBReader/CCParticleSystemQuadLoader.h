#ifndef _CCB_CCParticleSystemQuadLoader_H_
#define _CCB_CCParticleSystemQuadLoader_H_

// Declared with the control loader.
#include "CCControlLoader.h"

#endif
