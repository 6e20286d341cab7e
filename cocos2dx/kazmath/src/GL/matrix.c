/*
 * Keeps three matrix stacks, for model-view, projection and texture, as file-level state shared by
 * the functions here. s_current points at the stack that loading, multiplying, pushing and popping
 * act on. Each entry point except kmGLFreeAll goes through lazyInitialize, so before first use
 * every stack holds one identity matrix and model-view is selected. kmGLFreeAll undoes this, and
 * the next call starts over. Translate, rotate and scale build a matrix and multiply it into the
 * current top.
 */
#include "kazmath/GL/matrix.h"
#include <stdlib.h>
#include <string.h>

/* One growable stack per mode; created on first use and again after kmGLFreeAll. */
typedef struct kmMat4Stack
{
    kmMat4* items;
    unsigned int count;
    unsigned int capacity;
} kmMat4Stack;

static kmMat4Stack s_modelview;
static kmMat4Stack s_projection;
static kmMat4Stack s_texture;
static kmMat4Stack* s_current = NULL;
static int s_initialized = 0;

static void stackInit(kmMat4Stack* stack)
{
    /* Starts with room for 32 matrices and one identity matrix as the top, so a fresh stack has a
       depth of 1. */
    stack->capacity = 32;
    stack->items = (kmMat4*)malloc(sizeof(kmMat4) * stack->capacity);
    stack->count = 1;
    kmMat4Identity(&stack->items[0]);
}

static void stackFree(kmMat4Stack* stack)
{
    free(stack->items);
    stack->items = NULL;
    stack->count = 0;
    stack->capacity = 0;
}

static void lazyInitialize(void)
{
    if (!s_initialized)
    {
        stackInit(&s_modelview);
        stackInit(&s_projection);
        stackInit(&s_texture);
        s_current = &s_modelview;
        s_initialized = 1;
    }
}

/* An unknown mode yields NULL. kmGLMatrixMode then keeps the current stack, kmGLGetMatrix writes
   an identity matrix, and kmGLGetStackDepth returns 0. */
static kmMat4Stack* stackForMode(kmGLEnum mode)
{
    switch (mode)
    {
    case KM_GL_MODELVIEW:
        return &s_modelview;
    case KM_GL_PROJECTION:
        return &s_projection;
    case KM_GL_TEXTURE:
        return &s_texture;
    default:
        return NULL;
    }
}

/* After initialization count is at least 1, and pop never takes it below 1, so count - 1 indexes a
   valid matrix. */
static kmMat4* top(void)
{
    lazyInitialize();
    return &s_current->items[s_current->count - 1];
}

void kmGLFreeAll(void)
{
    if (s_initialized)
    {
        stackFree(&s_modelview);
        stackFree(&s_projection);
        stackFree(&s_texture);
        s_current = NULL;
        s_initialized = 0;
    }
}

void kmGLPushMatrix(void)
{
    kmMat4Stack* stack;
    lazyInitialize();
    stack = s_current;
    /* A full stack doubles its capacity, from 32 to 64 and so on. If realloc fails, the old block
       is kept and the push is dropped, leaving the depth and the top unchanged. */
    if (stack->count == stack->capacity)
    {
        unsigned int capacity = stack->capacity * 2;
        kmMat4* items = (kmMat4*)realloc(stack->items, sizeof(kmMat4) * capacity);
        if (!items)
        {
            return;
        }
        stack->items = items;
        stack->capacity = capacity;
    }
    /* The new top starts as a copy of the old one, so a later pop undoes whatever changes were
       made after the push. */
    stack->items[stack->count] = stack->items[stack->count - 1];
    stack->count++;
}

void kmGLPopMatrix(void)
{
    lazyInitialize();
    /* An unbalanced pop must not leave the stack without a top matrix. */
    if (s_current->count > 1)
    {
        s_current->count--;
    }
}

void kmGLMatrixMode(kmGLEnum mode)
{
    kmMat4Stack* stack;
    lazyInitialize();
    stack = stackForMode(mode);
    if (stack)
    {
        s_current = stack;
    }
}

void kmGLLoadIdentity(void)
{
    kmMat4Identity(top());
}

void kmGLLoadMatrix(const kmMat4* pIn)
{
    kmMat4Assign(top(), pIn);
}

/* Multiplies the top on the right, top = top * pIn, so pIn acts on vertices before the transforms
   already in place; kmMat4Multiply allows its output to alias an operand. */
void kmGLMultMatrix(const kmMat4* pIn)
{
    kmMat4* t = top();
    kmMat4Multiply(t, t, pIn);
}

void kmGLTranslatef(float x, float y, float z)
{
    kmMat4 translation;
    kmMat4Translation(&translation, x, y, z);
    kmGLMultMatrix(&translation);
}

void kmGLRotatef(float angle, float x, float y, float z)
{
    kmVec3 axis;
    kmMat4 rotation;
    kmVec3Fill(&axis, x, y, z);
    kmMat4RotationAxisAngle(&rotation, &axis, kmDegreesToRadians(angle));
    kmGLMultMatrix(&rotation);
}

void kmGLScalef(float x, float y, float z)
{
    kmMat4 scaling;
    kmMat4Scaling(&scaling, x, y, z);
    kmGLMultMatrix(&scaling);
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut)
{
    kmMat4Stack* stack;
    lazyInitialize();
    stack = stackForMode(mode);
    if (!stack)
    {
        kmMat4Identity(pOut);
        return;
    }
    kmMat4Assign(pOut, &stack->items[stack->count - 1]);
}

unsigned int kmGLGetStackDepth(kmGLEnum mode)
{
    kmMat4Stack* stack;
    lazyInitialize();
    stack = stackForMode(mode);
    return stack ? stack->count : 0;
}
