#ifndef __CCB_MEMBERVARIABLEASSIGNER_H__
#define __CCB_MEMBERVARIABLEASSIGNER_H__

#include "CCBValue.h"
#include "base_nodes/CCNode.h"

NS_CC_EXT_BEGIN

// Receives the nodes a file names as member variables, and the custom properties of custom-class
// nodes. pClassName is the class name under which the reader loaded the node (the name that chose
// its loader).
class CCBMemberVariableAssigner
{
public:
    virtual ~CCBMemberVariableAssigner() {}

    // True when the assignment was taken.
    virtual bool onAssignCCBMemberVariable(CCObject* pTarget, const char* pClassName,
                                           const char* pMemberVariableName, CCNode* pNode) = 0;
    virtual bool onAssignCCBCustomProperty(CCObject* pTarget, const char* pMemberVariableName,
                                           CCBValue* pCCBValue)
    {
        return false;
    }
};

NS_CC_EXT_END

#endif
