/*
 * Supplies the engine's preprocessor vocabulary: namespace open and close macros, a create()
 * factory, property generators that declare a field with virtual accessors, null-tolerant delete,
 * free, retain and release helpers, and logging macros chosen by COCOS2D_DEBUG. Each property
 * generator switches the access level for its field and ends at public:, so members written after
 * one are public. The pointer helpers wrap their bodies in do { } while (0), so each acts as one
 * statement after an if without braces.
 */
#ifndef __CC_PLATFORM_MACROS_H__
#define __CC_PLATFORM_MACROS_H__

#include "CCPlatformConfig.h"
#include <cassert>
#include <cstddef>

// Opens namespace cocos2d with an unbalanced brace; each use needs a matching NS_CC_END, whose
// only content is the closing brace.
#define NS_CC_BEGIN                                                                                          \
    namespace cocos2d                                                                                        \
    {
#define NS_CC_END }
// Expands to the using-directive without its semicolon, so it is written USING_NS_CC; like a
// statement.
#define USING_NS_CC using namespace cocos2d
// Opens two nested namespaces, cocos2d::extension, so it must be closed by NS_CC_EXT_END, which
// supplies two braces; closing it with NS_CC_END leaves cocos2d open.
#define NS_CC_EXT_BEGIN                                                                                      \
    namespace cocos2d                                                                                        \
    {                                                                                                        \
    namespace extension                                                                                      \
    {
#define NS_CC_EXT_END                                                                                        \
    }                                                                                                        \
    }
#define USING_NS_CC_EXT using namespace cocos2d::extension

#define CC_DLL
// The void cast evaluates the argument and discards it, which silences unused-parameter warnings
// without generating code for a plain variable.
#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)
#define CC_DEPRECATED_ATTRIBUTE

// Generates a static create() for __TYPE__, which needs an accessible default constructor and a
// bool init(). A failed init() returns NULL without deleting the object, because the reference
// from new has already been handed to autorelease. A successful result is autoreleased the same
// way, so a caller keeping it has to retain it.
#define CREATE_FUNC(__TYPE__)                                                                                \
    static __TYPE__* create()                                                                                \
    {                                                                                                        \
        __TYPE__* pRet = new __TYPE__();                                                                     \
        /* In the pool before init, so that an init stopped by a script error does not leak it. */          \
        pRet->autorelease();                                                                                 \
        return pRet->init() ? pRet : NULL;                                                                   \
    }

// Same expansion as CREATE_FUNC under a second name, so both generate a member named create and
// cannot be used together in one class.
#define NODE_FUNC(__TYPE__) CREATE_FUNC(__TYPE__)

// Declares a protected field and a virtual getter but defines no accessor, so the class writes
// get##funName in its source. CC_PROPERTY_READONLY(int, m_nTag, Tag) gives protected int m_nTag
// and virtual int getTag(void).
#define CC_PROPERTY_READONLY(varType, varName, funName)                                                      \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual varType get##funName(void);

// The getter returns a const reference into the object, so a reference kept by the caller is valid
// only while the object lives and shows later changes to the field.
#define CC_PROPERTY_READONLY_PASS_BY_REF(varType, varName, funName)                                          \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual const varType& get##funName(void);

// Both accessors are only declared, so the class defines the getter and setter itself, which is
// where a setter that must do more than assign goes.
#define CC_PROPERTY(varType, varName, funName)                                                               \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual varType get##funName(void);                                                                      \
                                                                                                             \
public:                                                                                                      \
    virtual void set##funName(varType var);

// Same as CC_PROPERTY, but the getter returns a const reference and the setter takes one, avoiding
// copies of larger types.
#define CC_PROPERTY_PASS_BY_REF(varType, varName, funName)                                                   \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual const varType& get##funName(void);                                                               \
                                                                                                             \
public:                                                                                                      \
    virtual void set##funName(const varType& var);

// Defines the getter inline and const, returning the field by value; with no setter the field
// changes only from the class and its subclasses. CCImage uses this for its width, height and bits
// per component.
#define CC_SYNTHESIZE_READONLY(varType, varName, funName)                                                    \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual varType get##funName(void) const { return varName; }

// Inline const getter returning a const reference; the same lifetime rule as
// CC_PROPERTY_READONLY_PASS_BY_REF applies.
#define CC_SYNTHESIZE_READONLY_PASS_BY_REF(varType, varName, funName)                                        \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual const varType& get##funName(void) const { return varName; }

// Inline getter and setter; the setter is a plain assignment with no retain or check, and both are
// virtual so a subclass may override either.
#define CC_SYNTHESIZE(varType, varName, funName)                                                             \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual varType get##funName(void) const { return varName; }                                             \
                                                                                                             \
public:                                                                                                      \
    virtual void set##funName(varType var) { varName = var; }

// The setter copies var into the field with the field type's assignment operator, so that type
// must be copy-assignable.
#define CC_SYNTHESIZE_PASS_BY_REF(varType, varName, funName)                                                 \
protected:                                                                                                   \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual const varType& get##funName(void) const { return varName; }                                      \
                                                                                                             \
public:                                                                                                      \
    virtual void set##funName(const varType& var) { varName = var; }

// Unlike the other generators the field is private, so subclasses reach it only through the
// accessors. The setter does nothing when var is already held; otherwise it retains var before
// releasing the old value, so an object kept alive only by the old value is not freed before it is
// retained. Passing NULL releases the old value and stores NULL. The field is neither initialised
// nor released here, so the class sets it, for example to NULL, before the first set and releases
// it itself.
#define CC_SYNTHESIZE_RETAIN(varType, varName, funName)                                                      \
private:                                                                                                     \
    varType varName;                                                                                         \
                                                                                                             \
public:                                                                                                      \
    virtual varType get##funName(void) const { return varName; }                                             \
                                                                                                             \
public:                                                                                                      \
    virtual void set##funName(varType var)                                                                   \
    {                                                                                                        \
        if (varName != var)                                                                                  \
        {                                                                                                    \
            CC_SAFE_RETAIN(var);                                                                             \
            CC_SAFE_RELEASE(varName);                                                                        \
            varName = var;                                                                                   \
        }                                                                                                    \
    }

// delete on a null pointer does nothing, so no check is needed; resetting p to 0 makes a second
// CC_SAFE_DELETE harmless. p must be an assignable pointer from new, not new[], and it is
// evaluated twice, so the argument should have no side effects.
#define CC_SAFE_DELETE(p)                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        delete (p);                                                                                          \
        (p) = 0;                                                                                             \
    } while (0)
// Same as CC_SAFE_DELETE for memory from new[]; mixing the two forms is undefined behaviour.
#define CC_SAFE_DELETE_ARRAY(p)                                                                              \
    do                                                                                                       \
    {                                                                                                        \
        delete[] (p);                                                                                        \
        (p) = 0;                                                                                             \
    } while (0)
// For memory from malloc, calloc or realloc; p is reset only when it was non-null, since a null p
// already holds 0.
#define CC_SAFE_FREE(p)                                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (p)                                                                                               \
        {                                                                                                    \
            free(p);                                                                                         \
            (p) = 0;                                                                                         \
        }                                                                                                    \
    } while (0)
// Leaves p pointing at the released object; if that was the last reference p dangles, so
// CC_SAFE_RELEASE_NULL suits a pointer that is read again.
#define CC_SAFE_RELEASE(p)                                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        if (p)                                                                                               \
        {                                                                                                    \
            (p)->release();                                                                                  \
        }                                                                                                    \
    } while (0)
// Releases and then clears p, so a later CC_SAFE_RELEASE_NULL or null check on the same pointer
// does nothing.
#define CC_SAFE_RELEASE_NULL(p)                                                                              \
    do                                                                                                       \
    {                                                                                                        \
        if (p)                                                                                               \
        {                                                                                                    \
            (p)->release();                                                                                  \
            (p) = 0;                                                                                         \
        }                                                                                                    \
    } while (0)
// A null p is skipped, so optional members can be retained without a check at the call site.
#define CC_SAFE_RETAIN(p)                                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (p)                                                                                               \
        {                                                                                                    \
            (p)->retain();                                                                                   \
        }                                                                                                    \
    } while (0)
// Expands to a bare break, so it is only valid inside a loop or switch; paired with a do { ... }
// while (0) block it makes the first failing step skip the rest. The caller writes the semicolon.
#define CC_BREAK_IF(cond)                                                                                    \
    if (cond)                                                                                                \
    break

// Plain three-assignment swap through a temporary of the given type, so x and y must be
// assignable; CC_SWAP(a, b, int) with a = 1, b = 2 leaves a = 2, b = 1.
#define CC_SWAP(x, y, type)                                                                                  \
    {                                                                                                        \
        type temp = (x);                                                                                     \
        x = y;                                                                                               \
        y = temp;                                                                                            \
    }

// Logs "function : message": the message is formatted through CCString::createWithFormat and
// printed with %s after __FUNCTION__, the name of the function that expands it. ##__VA_ARGS__
// drops the comma when only a format is given. CCLog and CCString need to be declared where the
// macro expands.
#define __CCLOGWITHFUNCTION(s, ...) cocos2d::CCLog("%s : %s", __FUNCTION__, cocos2d::CCString::createWithFormat(s, ##__VA_ARGS__)->getCString())

// Debug logging follows the engine's COCOS2D_DEBUG levels: 0 silent, 1 CCLOG/errors, 2 also info.
#ifndef COCOS2D_DEBUG
#define COCOS2D_DEBUG 1
#endif

#if COCOS2D_DEBUG == 0
// At level 0 every log macro expands to an empty statement, so its arguments are never evaluated
// and any side effects in them are lost.
#define CCLOG(...) do {} while (0)
#define CCLOGINFO(...) do {} while (0)
#define CCLOGERROR(...) do {} while (0)
#define CCLOGWARN(...) do {} while (0)
#elif COCOS2D_DEBUG == 1
// Level 1 prints CCLOG and CCLOGERROR identically, drops CCLOGINFO and prefixes CCLOGWARN with the
// calling function's name.
#define CCLOG(format, ...) cocos2d::CCLog(format, ##__VA_ARGS__)
#define CCLOGERROR(format, ...) cocos2d::CCLog(format, ##__VA_ARGS__)
#define CCLOGINFO(format, ...) do {} while (0)
#define CCLOGWARN(...) __CCLOGWITHFUNCTION(__VA_ARGS__)
#else
// Any other level, 2 included, also prints CCLOGINFO.
#define CCLOG(format, ...) cocos2d::CCLog(format, ##__VA_ARGS__)
#define CCLOGERROR(format, ...) cocos2d::CCLog(format, ##__VA_ARGS__)
#define CCLOGINFO(format, ...) cocos2d::CCLog(format, ##__VA_ARGS__)
#define CCLOGWARN(...) __CCLOGWITHFUNCTION(__VA_ARGS__)
#endif

#endif
