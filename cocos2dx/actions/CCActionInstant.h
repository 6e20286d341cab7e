#ifndef __CCINSTANT_ACTION_H__
#define __CCINSTANT_ACTION_H__

#include "CCAction.h"
#include <string>

NS_CC_BEGIN

class CCScriptHandlerEntry;

// An action that happens at once: it is done as soon as it has run.
class CC_DLL CCActionInstant : public CCFiniteTimeAction
{
public:
    CCActionInstant();
    virtual ~CCActionInstant() {}

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual bool isDone(void);
    virtual void step(float dt);
    virtual void update(float time);
    virtual CCFiniteTimeAction* reverse(void);
};

// Makes the target visible.
class CC_DLL CCShow : public CCActionInstant
{
public:
    CCShow() {}
    virtual ~CCShow() {}

    virtual void update(float time);
    virtual CCFiniteTimeAction* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCShow* create();
};

// Hides the target.
class CC_DLL CCHide : public CCActionInstant
{
public:
    CCHide() {}
    virtual ~CCHide() {}

    virtual void update(float time);
    virtual CCFiniteTimeAction* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCHide* create();
};

// Flips the target's visibility.
class CC_DLL CCToggleVisibility : public CCActionInstant
{
public:
    CCToggleVisibility() {}
    virtual ~CCToggleVisibility() {}

    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCToggleVisibility* create();
};

// Removes the target from its parent, optionally cleaning it up.
class CC_DLL CCRemoveSelf : public CCActionInstant
{
public:
    CCRemoveSelf() : m_bIsNeedCleanUp(true) {}
    virtual ~CCRemoveSelf() {}

    virtual void update(float time);
    virtual CCFiniteTimeAction* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCRemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);

protected:
    bool m_bIsNeedCleanUp;
};

// Sets the flip-x state of a sprite target.
class CC_DLL CCFlipX : public CCActionInstant
{
public:
    CCFlipX() : m_bFlipX(false) {}
    virtual ~CCFlipX() {}

    static CCFlipX* create(bool x);
    bool initWithFlipX(bool x);

    virtual void update(float time);
    virtual CCFiniteTimeAction* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

protected:
    bool m_bFlipX;
};

// Sets the flip-y state of a sprite target.
class CC_DLL CCFlipY : public CCActionInstant
{
public:
    CCFlipY() : m_bFlipY(false) {}
    virtual ~CCFlipY() {}

    static CCFlipY* create(bool y);
    bool initWithFlipY(bool y);

    virtual void update(float time);
    virtual CCFiniteTimeAction* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

protected:
    bool m_bFlipY;
};

// Puts the target at a position.
class CC_DLL CCPlace : public CCActionInstant
{
public:
    CCPlace() {}
    virtual ~CCPlace() {}

    static CCPlace* create(const CCPoint& pos);
    bool initWithPosition(const CCPoint& pos);

    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

protected:
    CCPoint m_tPosition;
};

// Calls a selector with no argument, or a Lua handler (which receives nothing).
class CC_DLL CCCallFunc : public CCActionInstant
{
public:
    CCCallFunc()
        : m_pSelectorTarget(NULL), m_nScriptHandler(0), m_pScriptHandlerEntry(NULL), m_pCallFunc(NULL)
    {
    }
    virtual ~CCCallFunc();

    static CCCallFunc* create(CCObject* pSelectorTarget, SEL_CallFunc selector);
    // A Lua function by handler id; the action owns the reference from now on.
    static CCCallFunc* create(int nHandler);

    virtual bool initWithTarget(CCObject* pSelectorTarget);

    // Calls the selector, then the script handler.
    virtual void execute();

    virtual void update(float time);
    CCObject* copyWithZone(CCZone* pZone);

    inline CCObject* getTargetCallback() { return m_pSelectorTarget; }
    inline void setTargetCallback(CCObject* pSel)
    {
        if (pSel != m_pSelectorTarget)
        {
            CC_SAFE_RETAIN(pSel);
            CC_SAFE_RELEASE(m_pSelectorTarget);
            m_pSelectorTarget = pSel;
        }
    }

    inline int getScriptHandler() { return m_nScriptHandler; }

protected:
    // Takes ownership of a handler id (0 for none).
    void setScriptHandler(int nHandler);
    // Shares another action's handler: copies call the same function and the last one releases it.
    void shareScriptHandler(const CCCallFunc* pOther);

    CCObject* m_pSelectorTarget;
    int m_nScriptHandler;
    CCScriptHandlerEntry* m_pScriptHandlerEntry;

    union
    {
        SEL_CallFunc m_pCallFunc;
        SEL_CallFuncN m_pCallFuncN;
        SEL_CallFuncND m_pCallFuncND;
        SEL_CallFuncO m_pCallFuncO;
    };
};

// Calls a selector with the target node, or a Lua handler that receives the node.
class CC_DLL CCCallFuncN : public CCCallFunc
{
public:
    CCCallFuncN() {}
    virtual ~CCCallFuncN() {}

    static CCCallFuncN* create(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    static CCCallFuncN* create(int nHandler);

    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void execute();
};

// Calls a selector with the target node and a data pointer.
class CC_DLL CCCallFuncND : public CCCallFuncN
{
public:
    CCCallFuncND() : m_pData(NULL) {}
    virtual ~CCCallFuncND() {}

    static CCCallFuncND* create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);

    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void execute();

protected:
    void* m_pData;
};

// Calls a selector with a retained object.
class CC_DLL CCCallFuncO : public CCCallFunc
{
public:
    CCCallFuncO();
    virtual ~CCCallFuncO();

    static CCCallFuncO* create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);

    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void execute();

    inline CCObject* getObject() { return m_pObject; }
    inline void setObject(CCObject* pObj)
    {
        if (pObj != m_pObject)
        {
            CC_SAFE_RETAIN(pObj);
            CC_SAFE_RELEASE(m_pObject);
            m_pObject = pObj;
        }
    }

protected:
    CCObject* m_pObject;
};

NS_CC_END

#endif
