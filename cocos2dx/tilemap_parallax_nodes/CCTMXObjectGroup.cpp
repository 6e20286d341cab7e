/*
 * Holds one object group read from a map: a properties dictionary, an array of object
 * dictionaries, a pixel offset and a name, with lookups by object name and by property name. The
 * group holds one reference to each container until it is destroyed or the container is replaced.
 */
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "ccMacros.h"

NS_CC_BEGIN

CCTMXObjectGroup::CCTMXObjectGroup()
    : m_tPositionOffset(CCPointZero), m_pProperties(new CCDictionary()), m_pObjects(CCArray::create())
{
    // CCArray::create returns an autoreleased array, so this retain keeps it alive. The dictionary
    // made with new already holds its one reference.
    m_pObjects->retain();
}

CCTMXObjectGroup::~CCTMXObjectGroup()
{
    CC_SAFE_RELEASE(m_pObjects);
    CC_SAFE_RELEASE(m_pProperties);
}

CCDictionary* CCTMXObjectGroup::objectNamed(const char* objectName)
{
    if (!objectName || !m_pObjects)
    {
        return NULL;
    }
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pObjects, pObj)
    {
        CCDictionary* dict = dynamic_cast<CCDictionary*>(pObj);
        if (!dict)
        {
            continue;
        }
        const CCString* name = dict->valueForKey("name");
        if (name && name->m_sString == objectName)
        {
            return dict;
        }
    }
    return NULL;
}

CCString* CCTMXObjectGroup::propertyNamed(const char* propertyName)
{
    if (!propertyName || !m_pProperties)
    {
        return NULL;
    }
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(propertyName));
}

void CCTMXObjectGroup::setProperties(CCDictionary* pval)
{
    // Retaining before releasing keeps the dictionary alive when the same one is set again.
    CC_SAFE_RETAIN(pval);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = pval;
}

void CCTMXObjectGroup::setObjects(CCArray* val)
{
    CC_SAFE_RETAIN(val);
    CC_SAFE_RELEASE(m_pObjects);
    m_pObjects = val;
}

NS_CC_END
