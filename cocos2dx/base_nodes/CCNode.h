#ifndef __PLATFORM_CCNODE_H__
#define __PLATFORM_CCNODE_H__

#include "ccMacros.h"
#include "ccTypes.h"
#include "CCProtocols.h"
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"
#include "base_nodes/NodeVisitor.h"
#include "shaders/ccGLStateCache.h"
#include "script_support/CCScriptSupport.h"
#include "kazmath/kazmath.h"

NS_CC_BEGIN

class CCCamera;
class CCGridBase;
class CCPoint;
class CCTouch;
class CCAction;
class CCRGBAProtocol;
class CCLabelProtocol;
class CCScheduler;
class CCActionManager;
class CCGLProgram;
class CCEvent;
class CCTouchDelegate;
class CCTargetedTouchHandler;

enum
{
    kCCNodeTagInvalid = -1,
};

// Node events raised to the script engine.
enum
{
    kCCNodeOnEnter,
    kCCNodeOnExit,
    kCCNodeOnEnterTransitionDidFinish,
    kCCNodeOnExitTransitionDidStart,
    kCCNodeOnCleanup
};

/**
 * The base of everything in the scene graph: a transform (position, anchor point, scale,
 * rotation, skew, vertex Z), a z-ordered list of children, scheduling and actions, and the node
 * events told to the script engine.
 *
 * Children are kept sorted by z-order and, at equal z-order, by order of arrival: the child added
 * (or reordered) last is drawn last. Children with a negative z-order are drawn before their
 * parent, the others after it.
 */
class CC_DLL CCNode : public CCObject
{
public:
    CCNode(void);
    virtual ~CCNode(void);

    virtual bool init();
    static CCNode* create(void);

    const char* description(void);

    // -- Properties --------------------------------------------------------------------------

    // Changing the z-order of a child reorders it in its parent.
    virtual void setZOrder(int zOrder);
    // Sets the z-order only (the parent is not told); used by the parent while it sorts.
    virtual void _setZOrder(int z);
    virtual int getZOrder();

    // The z coordinate of the node in OpenGL space (not a drawing order).
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ();

    virtual void setScaleX(float fScaleX);
    virtual float getScaleX();
    virtual void setScaleY(float fScaleY);
    virtual float getScaleY();
    virtual void setScale(float scale);
    // Only meaningful when scale X equals scale Y.
    virtual float getScale();

    virtual void setPosition(const CCPoint& position);
    virtual const CCPoint& getPosition();
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y);
    virtual void setPositionX(float x);
    virtual float getPositionX(void);
    virtual void setPositionY(float y);
    virtual float getPositionY(void);

    // Skew angles in degrees.
    virtual void setSkewX(float fSkewX);
    virtual float getSkewX();
    virtual void setSkewY(float fSkewY);
    virtual float getSkewY();

    // Normalized: (0, 0) is the bottom-left corner of the content, (1, 1) the top-right one.
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual const CCPoint& getAnchorPoint();
    // The anchor point in points, relative to the content's bottom-left corner.
    virtual const CCPoint& getAnchorPointInPoints();

    virtual void setContentSize(const CCSize& contentSize);
    virtual const CCSize& getContentSize() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible();

    // Rotation in degrees, clockwise.
    virtual void setRotation(float fRotation);
    // Only meaningful when rotation X equals rotation Y.
    virtual float getRotation();
    virtual void setRotationX(float fRotaionX);
    virtual float getRotationX();
    virtual void setRotationY(float fRotationY);
    virtual float getRotationY();

    virtual void setOrderOfArrival(unsigned int uOrderOfArrival);
    virtual unsigned int getOrderOfArrival();

    virtual void setGLServerState(ccGLServerState glServerState);
    virtual ccGLServerState getGLServerState();

    // When set, the position is that of the bottom-left corner (layers and scenes).
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition();

    // -- Children and parent -----------------------------------------------------------------

    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    // A null child, or one that already has a parent, is refused.
    virtual void addChild(CCNode* child, int zOrder, int tag);

    virtual CCNode* getChildByTag(int tag);
    // Null until the first child is added.
    virtual CCArray* getChildren();
    virtual unsigned int getChildrenCount(void) const;

    virtual void setParent(CCNode* parent);
    virtual CCNode* getParent();

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    // With cleanup, the child's actions and schedules are stopped and it raises its cleanup event.
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // Gives the child a new z-order and a new order of arrival (it goes on top of its z-order).
    virtual void reorderChild(CCNode* child, int zOrder);
    // Sorts the children if a child was added or reordered since the last sort.
    virtual void sortAllChildren();

    // -- Grid, tag, user data ----------------------------------------------------------------

    // The grid grid actions distort (retained); while it is active, visit() draws through it.
    virtual CCGridBase* getGrid();
    virtual void setGrid(CCGridBase* pGrid);

    virtual int getTag() const;
    virtual void setTag(int nTag);

    virtual void* getUserData();
    virtual void setUserData(void* pUserData);

    // Retained.
    virtual CCObject* getUserObject();
    virtual void setUserObject(CCObject* pUserObject);

    // -- Shader, camera, state ---------------------------------------------------------------

    virtual CCGLProgram* getShaderProgram();
    // Retained.
    virtual void setShaderProgram(CCGLProgram* pShaderProgram);

    // The node's camera, made on first use.
    virtual CCCamera* getCamera();

    // Whether the node is on stage (in the running scene's tree).
    virtual bool isRunning();

    // -- Script ------------------------------------------------------------------------------

    // The node's Lua handler of node events (enter, exit, ...); replaces the one held before.
    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler(void);
    inline int getScriptHandler() { return m_nScriptHandler; }
    // Lua when a script engine was installed when the node was constructed, none otherwise.
    inline ccScriptType getScriptType() { return m_eScriptType; }

    // Schedules the update of a Lua handler with a priority, replacing the node's update.
    void scheduleUpdateWithPriorityLua(int nHandler, int priority);

    // -- Events ------------------------------------------------------------------------------

    // The node enters the stage: children first, then the node's schedules and actions resume.
    virtual void onEnter();
    // The transition that brought the node on stage has finished.
    virtual void onEnterTransitionDidFinish();
    // The node leaves the stage: schedules and actions pause.
    virtual void onExit();
    // A transition that will take the node off stage starts.
    virtual void onExitTransitionDidStart();
    // Stops the node's actions and schedules, recursively.
    virtual void cleanup(void);

    // -- Drawing -----------------------------------------------------------------------------

    // Draws the node itself (not its children); the base draws nothing.
    virtual void draw(NodeVisitor* visitor = NULL);
    /**
     * Transforms and draws the node and its children in z-order. A visitor, when given, is asked
     * about each node before anything else (even before the visibility test): a node it declines
     * is skipped together with its whole subtree.
     */
    virtual void visit(NodeVisitor* visitor = NULL);

    // -- Touches down the tree ---------------------------------------------------------------

    /**
     * Offers a touch of one phase (0 began, 1 moved, 2 ended, 3 cancelled) to this node and its
     * subtree: an invisible node, or one the visitor declines, takes nothing and passes nothing
     * on. Otherwise the children are offered the touch first, top-most first, unless the node's
     * own handler's delegate answers false to ccTouchPreDispatch; then the node's own handler
     * (when its delegate is not the excluded one). True when a handler claimed the touch and
     * swallows it: the walk stops there.
     */
    virtual bool dispatchTouch(NodeVisitor* visitor, CCTouch* pTouch, CCEvent* pEvent, int phase,
                               CCTouchDelegate* pExcluded);
    // Offers the touch to the children, top-most (last drawn) first, until one answers true.
    virtual bool dispatchTouchToChildren(NodeVisitor* visitor, CCTouch* pTouch, CCEvent* pEvent, int phase,
                                         CCTouchDelegate* pExcluded);

    // Gives the node a handler of its own for touches that reach it in the tree, replacing the
    // one it had. The handler retains the delegate; the priority plays no part in the tree.
    void registerNodeTouchHandler(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    void unregisterNodeTouchHandler();
    // The node's own touch handler, NULL when it has none.
    CCTargetedTouchHandler* getNodeTouchHandler() { return m_pNodeTouchHandler; }

    /**
     * Runs one phase of a touch through a handler as the dispatcher runs a targeted one: a began
     * touch is claimed when the delegate answers true; the other phases reach the delegate only
     * for a touch it claimed, and ended and cancelled drop the claim. True when the handler
     * claimed (phase 0) or held (other phases) the touch.
     */
    static bool handleTouchWithNodeHandler(CCTargetedTouchHandler* pHandler, CCTouch* pTouch, CCEvent* pEvent,
                                           int phase);

    // The touch's location in this node's space (and relative to the anchor point).
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    // The node's rectangle (0, 0, content size) in its parent's coordinates.
    CCRect boundingBox(void);
    // The node's axis-aligned bounding box in world coordinates.
    CCRect boundingBoxInWorld(void);

    // -- Actions -----------------------------------------------------------------------------

    // Retained; changing it stops every action of the node.
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager();

    CCAction* runAction(CCAction* action);
    void stopAllActions(void);
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    // Running actions, not counting the actions that they contain.
    unsigned int numberOfRunningActions(void);

    // -- Scheduling --------------------------------------------------------------------------

    // Retained; changing it unschedules every selector of the node.
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler();

    // Calls update(dt) every frame, at priority 0.
    void scheduleUpdate(void);
    // Lower priorities are called first.
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate(void);

    // Runs the selector every interval seconds (0: every frame), repeat + 1 times after a delay.
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void schedule(SEL_SCHEDULE selector, float interval);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void schedule(SEL_SCHEDULE selector);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors(void);

    void resumeSchedulerAndActions(void);
    void pauseSchedulerAndActions(void);

    // The scheduled update; with a Lua update handler, calls it.
    virtual void update(float fDelta);

    // -- Transformations ---------------------------------------------------------------------

    // Multiplies the top of the model-view stack by the node's transform (and its vertex Z).
    void transform(void);
    // Applies the transforms of every ancestor, root first.
    void transformAncestors(void);
    // Tells the children to update their transforms (used by batched children).
    virtual void updateTransform(void);

    virtual CCAffineTransform nodeToParentTransform(void);
    virtual CCAffineTransform parentToNodeTransform(void);
    virtual CCAffineTransform nodeToWorldTransform(void);
    virtual CCAffineTransform worldToNodeTransform(void);

    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    // As above, relative to the anchor point.
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);

    // An extra transform concatenated after the node's own one (skeletons, physics).
    void setAdditionalTransform(const CCAffineTransform& additionalTransform);

private:
    void childrenAlloc(void);
    void insertChild(CCNode* child, int z);
    void detachChild(CCNode* child, bool doCleanup);
    void markTransformDirty() { m_bTransformDirty = m_bInverseDirty = true; }
    void raiseScriptEvent(int nAction);

protected:
    float m_fRotationX;
    float m_fRotationY;

    float m_fScaleX;
    float m_fScaleY;

    float m_fVertexZ;

    CCPoint m_obPosition;

    float m_fSkewX;
    float m_fSkewY;

    CCPoint m_obAnchorPointInPoints;
    CCPoint m_obAnchorPoint;

    CCSize m_obContentSize;

    CCAffineTransform m_sAdditionalTransform;
    CCAffineTransform m_sTransform;
    CCAffineTransform m_sInverse;

    CCCamera* m_pCamera;

    CCGridBase* m_pGrid;

    int m_nZOrder;

    CCArray* m_pChildren;
    CCNode* m_pParent;

    int m_nTag;

    void* m_pUserData;
    CCObject* m_pUserObject;

    CCGLProgram* m_pShaderProgram;

    ccGLServerState m_eGLServerState;

    unsigned int m_uOrderOfArrival;

    CCScheduler* m_pScheduler;

    CCActionManager* m_pActionManager;

    bool m_bRunning;

    bool m_bTransformDirty;
    bool m_bInverseDirty;
    bool m_bAdditionalTransformDirty;
    bool m_bVisible;

    bool m_bIgnoreAnchorPointForPosition;

    bool m_bReorderChildDirty;

    int m_nScriptHandler;
    int m_nUpdateScriptHandler;

    ccScriptType m_eScriptType;

    // The node's own touch handler (one reference), NULL when it has none.
    CCTargetedTouchHandler* m_pNodeTouchHandler;
    // Whether that handler's delegate is the node itself (the handler then keeps the node alive).
    bool m_bNodeIsTouchDelegate;
};

/**
 * A node with a colour and an opacity, which it can pass down to its children (cascade): a child's
 * displayed colour and opacity are its own multiplied by those its parent displays.
 */
class CC_DLL CCNodeRGBA : public CCNode, public CCRGBAProtocol
{
public:
    CCNodeRGBA();
    virtual ~CCNodeRGBA();

    virtual bool init();
    static CCNodeRGBA* create(void);

    virtual GLubyte getOpacity();
    virtual GLubyte getDisplayedOpacity();
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);

    virtual const ccColor3B& getColor(void);
    virtual const ccColor3B& getDisplayedColor();
    virtual void setColor(const ccColor3B& color);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB() { return false; }

protected:
    GLubyte _displayedOpacity;
    GLubyte _realOpacity;
    ccColor3B _displayedColor;
    ccColor3B _realColor;
    bool _cascadeColorEnabled;
    bool _cascadeOpacityEnabled;
};

// Shared by every RGBA class: what a node displays given its own value and its parent's.
GLubyte ccCascadedOpacity(GLubyte realOpacity, GLubyte parentOpacity);
ccColor3B ccCascadedColor(const ccColor3B& realColor, const ccColor3B& parentColor);
// The displayed opacity / colour of a node's parent when that parent cascades them, else opaque white.
GLubyte ccParentCascadeOpacity(CCNode* parent);
ccColor3B ccParentCascadeColor(CCNode* parent);
// Passes a displayed opacity / colour on to every RGBA child.
void ccCascadeOpacityToChildren(CCArray* children, GLubyte displayedOpacity);
void ccCascadeColorToChildren(CCArray* children, const ccColor3B& displayedColor);

NS_CC_END

#endif
