/*
 * Declares the insertion-ordered dictionary and its element type, plus a macro that walks the
 * elements. CCDictionary keeps one hash index per key kind and uses only the one chosen by the
 * first insert; each index maps a key to a list node. CCDictElement nodes can be created only by
 * CCDictionary and carry a key, the retained object and list links. CCDICT_FOREACH reads the
 * public m_pElements head and the node links directly.
 */
#ifndef __CCDICTIONARY_H__
#define __CCDICTIONARY_H__

#include "CCArray.h"
#include "CCString.h"
#include <cstdint>
#include <string>
#include <unordered_map>

NS_CC_BEGIN

class CCDictionary;

// One key and its object; elements are kept in order of insertion.
class CC_DLL CCDictElement
{
private:
    CCDictElement(const char* pszKey, CCObject* pObject);
    CCDictElement(intptr_t iKey, CCObject* pObject);

public:
    ~CCDictElement();

    // For an integer-keyed element m_szKey is empty and the assert fires, so this is meant only
    // for string-keyed dictionaries.
    inline const char* getStrKey() const
    {
        CCAssert(m_szKey[0] != '\0', "Should not call this function for integer dictionary");
        return m_szKey.c_str();
    }
    inline intptr_t getIntKey() const { return m_iKey; }
    inline CCObject* getObject() const { return m_pObject; }

private:
    // Empty for integer-keyed elements.
    std::string m_szKey;
    // Set to 0 for string-keyed elements.
    intptr_t m_iKey;
    CCObject* m_pObject;

public:
    // Previous and next nodes in insertion order; NULL at the head and tail.
    CCDictElement* m_pPrev;
    CCDictElement* m_pNext;

    friend class CCDictionary;
};

// Iteration survives removal of the current element.
#define CCDICT_FOREACH(__dict__, __el__)                                                                     \
    cocos2d::CCDictElement* pTmp##__dict__##__el__ = NULL;                                                   \
    if (__dict__)                                                                                            \
        for (__el__ = (__dict__)->m_pElements, pTmp##__dict__##__el__ = __el__ ? __el__->m_pNext : NULL;     \
             __el__ != NULL;                                                                                 \
             __el__ = pTmp##__dict__##__el__, pTmp##__dict__##__el__ = __el__ ? __el__->m_pNext : NULL)

class CC_DLL CCDictionary : public CCObject
{
public:
    CCDictionary();
    ~CCDictionary();

    unsigned int count();
    CCArray* allKeys();
    CCArray* allKeysForObject(CCObject* object);

    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(intptr_t key);
    const CCString* valueForKey(const std::string& key);
    const CCString* valueForKey(intptr_t key);

    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, intptr_t key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeObjectsForKeys(CCArray* pKeyArray);
    void removeObjectForElememt(CCDictElement* pElement);
    void removeAllObjects();

    virtual CCObject* copyWithZone(CCZone* pZone);
    CCObject* randomObject();

    static CCDictionary* create();
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);
    static CCDictionary* createWithContentsOfFile(const char* pFileName);
    static CCDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);

private:
    void setObjectUnSafe(CCObject* pObject, const std::string& key);
    void setObjectUnSafe(CCObject* pObject, const intptr_t key);
    void appendElement(CCDictElement* pElement);
    void unlinkAndDelete(CCDictElement* pElement);

    // Used only when m_eDictType is kCCDictStr.
    std::unordered_map<std::string, CCDictElement*> m_strIndex;
    // Used only when m_eDictType is kCCDictInt.
    std::unordered_map<intptr_t, CCDictElement*> m_intIndex;
    // Tail of the list, so appendElement runs in constant time.
    CCDictElement* m_pLast;

public:
    // Head of the insertion-ordered list, read by CCDICT_FOREACH; NULL when empty.
    CCDictElement* m_pElements;

    enum CCDictType
    {
        kCCDictUnknown = 0,
        kCCDictStr,
        kCCDictInt
    };
    // Set by the first setObject and not reset by removeAllObjects.
    CCDictType m_eDictType;
};

NS_CC_END

#endif
