#ifndef __CCTMX_OBJECT_GROUP_H__
#define __CCTMX_OBJECT_GROUP_H__

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCString.h"

#include <string>

NS_CC_BEGIN

/**
 * An object group of a map: its name, properties and objects. Each object is a dictionary of
 * strings ("name", "type", "x", "y", "width", "height", "gid" and its own properties; y counted up
 * from the map's bottom edge), with "points" or "polylinePoints" (arrays of {x, y} dictionaries)
 * for polygons and poly-lines.
 */
class CC_DLL CCTMXObjectGroup : public CCObject
{
public:
    CCTMXObjectGroup();
    virtual ~CCTMXObjectGroup();

    inline const char* getGroupName() { return m_sGroupName.c_str(); }
    inline void setGroupName(const char* groupName) { m_sGroupName = groupName ? groupName : ""; }

    // The property's value, NULL when there is none.
    CCString* propertyNamed(const char* propertyName);
    // The first object whose "name" is objectName, NULL when there is none.
    CCDictionary* objectNamed(const char* objectName);

    // Offset of the group in pixels.
    const CCPoint& getPositionOffset() { return m_tPositionOffset; }
    void setPositionOffset(const CCPoint& pt) { m_tPositionOffset = pt; }
    CCDictionary* getProperties() { return m_pProperties; }
    void setProperties(CCDictionary* pval);
    CCArray* getObjects() { return m_pObjects; }
    void setObjects(CCArray* val);

protected:
    CCPoint m_tPositionOffset;
    CCDictionary* m_pProperties;
    CCArray* m_pObjects;
    std::string m_sGroupName;
};

NS_CC_END

#endif
