/*
 * Implements a dictionary keyed either by strings or by integers, never both. The first setObject
 * fixes which kind. Each entry is a CCDictElement found through a hash map from key to element and
 * linked into a doubly linked list in insertion order. Lookups go through the hash map, while
 * iteration, key listing, copying and random choice walk the list. Every insert retains the
 * object, and every removal unlinks the element, deletes it and then releases the object.
 */
#include "CCDictionary.h"
#include "CCInteger.h"
#include "platform/CCFileUtils.h"
#include <cstdlib>

NS_CC_BEGIN

CCDictElement::CCDictElement(const char* pszKey, CCObject* pObject)
    : m_szKey(pszKey), m_iKey(0), m_pObject(pObject), m_pPrev(NULL), m_pNext(NULL)
{
}

CCDictElement::CCDictElement(intptr_t iKey, CCObject* pObject)
    : m_iKey(iKey), m_pObject(pObject), m_pPrev(NULL), m_pNext(NULL)
{
}

CCDictElement::~CCDictElement() {}

CCDictionary::CCDictionary() : m_pLast(NULL), m_pElements(NULL), m_eDictType(kCCDictUnknown) {}

CCDictionary::~CCDictionary()
{
    removeAllObjects();
}

unsigned int CCDictionary::count()
{
    // Before any insert the type is kCCDictUnknown, and this reads the empty string index, giving
    // 0.
    return (unsigned int)(m_eDictType == kCCDictInt ? m_intIndex.size() : m_strIndex.size());
}

CCArray* CCDictionary::allKeys()
{
    int iKeyCount = count();
    // An empty dictionary returns NULL, not an empty array.
    if (iKeyCount <= 0)
        return NULL;
    CCArray* pArray = CCArray::createWithCapacity(iKeyCount);
    // Keys come out in insertion order: integer keys as CCInteger, truncated to int, and string
    // keys as CCString.
    for (CCDictElement* e = m_pElements; e; e = e->m_pNext)
    {
        if (m_eDictType == kCCDictStr)
        {
            pArray->addObject(CCString::create(e->m_szKey));
        }
        else
        {
            pArray->addObject(CCInteger::create((int)e->m_iKey));
        }
    }
    return pArray;
}

CCArray* CCDictionary::allKeysForObject(CCObject* object)
{
    int iKeyCount = count();
    if (iKeyCount <= 0)
        return NULL;
    // Returns an empty array when the dictionary has entries but none of them holds this object.
    // The match is by pointer identity.
    CCArray* pArray = CCArray::create();
    for (CCDictElement* e = m_pElements; e; e = e->m_pNext)
    {
        if (object == e->m_pObject)
        {
            if (m_eDictType == kCCDictStr)
            {
                pArray->addObject(CCString::create(e->m_szKey));
            }
            else
            {
                pArray->addObject(CCInteger::create((int)e->m_iKey));
            }
        }
    }
    return pArray;
}

CCObject* CCDictionary::objectForKey(const std::string& key)
{
    // A dictionary with no entries yet answers NULL to either key kind without asserting.
    if (m_eDictType == kCCDictUnknown)
        return NULL;
    CCAssert(m_eDictType == kCCDictStr, "this dictionary does not use string as key.");
    if (m_eDictType != kCCDictStr)
        return NULL;
    std::unordered_map<std::string, CCDictElement*>::iterator it = m_strIndex.find(key);
    return it == m_strIndex.end() ? NULL : it->second->m_pObject;
}

CCObject* CCDictionary::objectForKey(intptr_t key)
{
    if (m_eDictType == kCCDictUnknown)
        return NULL;
    CCAssert(m_eDictType == kCCDictInt, "this dictionary does not use integer as key.");
    if (m_eDictType != kCCDictInt)
        return NULL;
    std::unordered_map<intptr_t, CCDictElement*>::iterator it = m_intIndex.find(key);
    return it == m_intIndex.end() ? NULL : it->second->m_pObject;
}

const CCString* CCDictionary::valueForKey(const std::string& key)
{
    // Never returns NULL: a missing key, or a value that is not a CCString, yields a newly created
    // CCString instead.
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    if (pStr == NULL)
    {
        pStr = CCString::create("");
    }
    return pStr;
}

const CCString* CCDictionary::valueForKey(intptr_t key)
{
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    if (pStr == NULL)
    {
        pStr = CCString::create("");
    }
    return pStr;
}

void CCDictionary::setObject(CCObject* pObject, const std::string& key)
{
    CCAssert(key.length() > 0 && pObject != NULL, "Invalid Argument!");
    // In builds where the assert does nothing, bad input is ignored silently.
    if (key.empty() || pObject == NULL)
        return;
    // The first string insert fixes this dictionary as string-keyed. After that, integer inserts
    // are rejected.
    if (m_eDictType == kCCDictUnknown)
    {
        m_eDictType = kCCDictStr;
    }
    CCAssert(m_eDictType == kCCDictStr, "this dictionary doesn't use string as key.");
    if (m_eDictType != kCCDictStr)
        return;

    std::unordered_map<std::string, CCDictElement*>::iterator it = m_strIndex.find(key);
    // A new key appends to the end of the list. Setting the same object again under its key does
    // nothing and keeps its position.
    if (it == m_strIndex.end())
    {
        setObjectUnSafe(pObject, key);
    }
    else if (it->second->m_pObject != pObject)
    {
        // Retain first: the old object may be the only owner of the new one.
        pObject->retain();
        // Replacing removes the old element and appends a new one, so the key moves to the end of
        // the iteration order.
        removeObjectForElememt(it->second);
        setObjectUnSafe(pObject, key);
        // Balances the retain above. The dictionary's own retain from setObjectUnSafe keeps the
        // object alive.
        pObject->release();
    }
}

void CCDictionary::setObject(CCObject* pObject, intptr_t key)
{
    CCAssert(pObject != NULL, "Invalid Argument!");
    if (pObject == NULL)
        return;
    // The first integer insert fixes this dictionary as integer-keyed.
    if (m_eDictType == kCCDictUnknown)
    {
        m_eDictType = kCCDictInt;
    }
    CCAssert(m_eDictType == kCCDictInt, "this dictionary doesn't use integer as key.");
    if (m_eDictType != kCCDictInt)
        return;

    std::unordered_map<intptr_t, CCDictElement*>::iterator it = m_intIndex.find(key);
    if (it == m_intIndex.end())
    {
        setObjectUnSafe(pObject, key);
    }
    else if (it->second->m_pObject != pObject)
    {
        // Same retain, replace and release order as the string overload. The key also moves to the
        // end.
        pObject->retain();
        removeObjectForElememt(it->second);
        setObjectUnSafe(pObject, key);
        pObject->release();
    }
}

void CCDictionary::removeObjectForKey(const std::string& key)
{
    // Removing a key of the other kind, or from an empty dictionary, is a no-op.
    if (m_eDictType != kCCDictStr)
        return;
    std::unordered_map<std::string, CCDictElement*>::iterator it = m_strIndex.find(key);
    if (it != m_strIndex.end())
    {
        removeObjectForElememt(it->second);
    }
}

void CCDictionary::removeObjectForKey(intptr_t key)
{
    if (m_eDictType != kCCDictInt)
        return;
    std::unordered_map<intptr_t, CCDictElement*>::iterator it = m_intIndex.find(key);
    if (it != m_intIndex.end())
    {
        removeObjectForElememt(it->second);
    }
}

void CCDictionary::appendElement(CCDictElement* pElement)
{
    // Always appends at the tail, which keeps the list in insertion order.
    pElement->m_pPrev = m_pLast;
    pElement->m_pNext = NULL;
    if (m_pLast)
        m_pLast->m_pNext = pElement;
    else
        m_pElements = pElement;
    m_pLast = pElement;
}

// Assumes the key is not already present; callers check first. Otherwise the index would point to
// the new element and the old one would stay in the list.
void CCDictionary::setObjectUnSafe(CCObject* pObject, const std::string& key)
{
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key.c_str(), pObject);
    m_strIndex[key] = pElement;
    appendElement(pElement);
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, const intptr_t key)
{
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key, pObject);
    m_intIndex[key] = pElement;
    appendElement(pElement);
}

// Only CCString entries are used as keys; other objects in pKeyArray are skipped. A NULL array
// does nothing.
void CCDictionary::removeObjectsForKeys(CCArray* pKeyArray)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pKeyArray, pObj)
    {
        CCString* pStr = dynamic_cast<CCString*>(pObj);
        if (pStr)
        {
            removeObjectForKey(pStr->getCString());
        }
    }
}

void CCDictionary::unlinkAndDelete(CCDictElement* pElement)
{
    // Patches the neighbours and updates head and tail when the element is at either end.
    if (pElement->m_pPrev)
        pElement->m_pPrev->m_pNext = pElement->m_pNext;
    else
        m_pElements = pElement->m_pNext;
    if (pElement->m_pNext)
        pElement->m_pNext->m_pPrev = pElement->m_pPrev;
    else
        m_pLast = pElement->m_pPrev;
    CCObject* pObject = pElement->m_pObject;
    delete pElement;
    // Released after the element is gone, so a destructor that reaches back into this dictionary
    // sees a consistent state.
    pObject->release();
}

void CCDictionary::removeObjectForElememt(CCDictElement* pElement)
{
    // The index entry is erased by the element's own key, using the dictionary's current key type
    // to choose the map.
    if (pElement == NULL)
        return;
    if (m_eDictType == kCCDictStr)
        m_strIndex.erase(pElement->m_szKey);
    else
        m_intIndex.erase(pElement->m_iKey);
    unlinkAndDelete(pElement);
}

void CCDictionary::removeAllObjects()
{
    // Always removes the head, so each pass is constant time. m_eDictType is left as it was.
    while (m_pElements)
    {
        removeObjectForElememt(m_pElements);
    }
}

CCObject* CCDictionary::copyWithZone(CCZone* pZone)
{
    // Only a null zone is accepted; the copy is always a plain CCDictionary.
    CCAssert(pZone == NULL, "CCDictionary should not be inherited.");
    CCDictionary* pNewDict = new CCDictionary();
    for (CCDictElement* e = m_pElements; e; e = e->m_pNext)
    {
        // Each value is copied with copy(), so the new dictionary does not share values with this
        // one. Entries are added in the same order.
        CCObject* pTmpObj = e->m_pObject->copy();
        if (m_eDictType == kCCDictInt)
            pNewDict->setObject(pTmpObj, e->m_iKey);
        else
            pNewDict->setObject(pTmpObj, e->m_szKey);
        // Drops the temporary reference once the new dictionary has retained the copy.
        pTmpObj->release();
    }
    return pNewDict;
}

CCObject* CCDictionary::randomObject()
{
    if (m_eDictType == kCCDictUnknown || count() == 0)
        return NULL;
    // Picks a list position: for 3 entries and rand() returning 7, n = 1, and the second inserted
    // element is returned.
    unsigned int n = (unsigned int)(rand() % count());
    CCDictElement* e = m_pElements;
    while (n-- && e)
        e = e->m_pNext;
    return e ? e->m_pObject : NULL;
}

CCDictionary* CCDictionary::create()
{
    CCDictionary* pRet = new CCDictionary();
    pRet->autorelease();
    return pRet;
}

CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict)
{
    // The copy comes from copyWithZone, and autorelease hands it to the current pool.
    CCDictionary* pNewDict = (CCDictionary*)srcDict->copy();
    pNewDict->autorelease();
    return pNewDict;
}

CCDictionary* CCDictionary::createWithContentsOfFileThreadSafe(const char* pFileName)
{
    return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pFileName);
}

// Wraps the caller-owned result in an autorelease. A NULL result is passed through.
CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName)
{
    CCDictionary* pRet = createWithContentsOfFileThreadSafe(pFileName);
    if (pRet)
        pRet->autorelease();
    return pRet;
}

NS_CC_END
