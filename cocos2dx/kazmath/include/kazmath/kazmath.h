#ifndef KAZMATH_H_INCLUDED
#define KAZMATH_H_INCLUDED

#include "utility.h"
#include "vec2.h"
#include "vec3.h"
#include "vec4.h"
#include "mat4.h"

#endif
