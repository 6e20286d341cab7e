/*
 * Turns TMX map text into CCTMXMapInfo records through SAX callbacks. startElement creates
 * tileset, layer, object group and object records, and points m_nParentElement at the record that
 * later property elements attach to. textHandler gathers text while m_bStoringCharacters is set.
 * endElement files each property and, when a data element closes, decodes the layer's cells. A
 * tileset with a source attribute is parsed from its own file through the same callbacks, one
 * level deep, with its first GID and current file passed through members. fail logs the first
 * error and turns every later callback into a no-op, so init returns false.
 */
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "CCFileUtils.h"
#include "ccMacros.h"
#include "cocoa/CCString.h"
#include "support/CCPointExtension.h"
#include "support/base64.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

NS_CC_BEGIN

namespace
{
// Attributes arrive as a NULL-terminated list of name, value pairs; the first pair with the key
// wins, and a missing key or list gives NULL.
const char* attribute(const char** atts, const char* key)
{
    for (int i = 0; atts && atts[i]; i += 2)
    {
        if (strcmp(atts[i], key) == 0)
        {
            return atts[i + 1];
        }
    }
    return NULL;
}

// The attribute as a number the way the editor writes it (a missing or unreadable one is 0).
int intAttribute(const char** atts, const char* key, int fallback = 0)
{
    const char* value = attribute(atts, key);
    if (!value)
    {
        return fallback;
    }
    // strtoll reads leading digits and stops at the first other character, so "12px" gives 12 and
    // "abc" gives 0; the fallback is used only when the attribute is absent.
    long long number = strtoll(value, NULL, 10);
    // Clamped into int range: "5000000000" becomes INT_MAX.
    return number > INT_MAX ? INT_MAX : (number < INT_MIN ? INT_MIN : (int)number);
}

// A sum or product of map numbers as an int, clamped rather than overflowing.
int clampInt(double value)
{
    // NaN is the only value unequal to itself, and it maps to 0.
    if (value != value)
    {
        return 0;
    }
    // The int cast truncates toward zero, so 12.9 becomes 12 and -3.5 becomes -3.
    return value >= (double)INT_MAX ? INT_MAX : (value <= (double)INT_MIN ? INT_MIN : (int)value);
}

float floatAttribute(const char** atts, const char* key, float fallback)
{
    const char* value = attribute(atts, key);
    return value ? (float)atof(value) : fallback;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A decimal unsigned 32-bit value with white space around it; false for anything else.
bool parseCell(const char* begin, const char* end, unsigned int* out)
{
    // Example: " 42 " trims to "42" and gives 42, while "-1", "1.5" and an all-blank item are
    // refused.
    while (begin < end && isSpace(*begin))
    {
        ++begin;
    }
    while (end > begin && isSpace(end[-1]))
    {
        --end;
    }
    if (begin == end)
    {
        return false;
    }
    unsigned long long value = 0;
    for (const char* p = begin; p < end; ++p)
    {
        if (*p < '0' || *p > '9')
        {
            return false;
        }
        value = value * 10 + (unsigned)(*p - '0');
        // Checked after each digit, so 4294967295 is accepted and 4294967296 is refused before the
        // 64-bit value could overflow.
        if (value > 0xFFFFFFFFull)
        {
            return false;
        }
    }
    *out = (unsigned int)value;
    return true;
}

// An element whose properties and images are not kept.
const int kParentImageLayer = -1;
} // namespace

// -- CCTMXLayerInfo ------------------------------------------------------------------------------

CCTMXLayerInfo::CCTMXLayerInfo()
    : m_pProperties(new CCDictionary()), m_tLayerSize(CCSizeZero), m_pTiles(NULL), m_bVisible(true),
      m_cOpacity(255), m_bOwnTiles(true), m_uMinGID(100000), m_uMaxGID(0), m_tOffset(CCPointZero)
{
}

CCTMXLayerInfo::~CCTMXLayerInfo()
{
    CC_SAFE_RELEASE(m_pProperties);
    // Tiles are freed only when this record owns them; the buffer comes from malloc in
    // decodeTiles, so free matches it.
    if (m_bOwnTiles && m_pTiles)
    {
        free(m_pTiles);
        m_pTiles = NULL;
    }
}

void CCTMXLayerInfo::setProperties(CCDictionary* properties)
{
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

CCDictionary* CCTMXLayerInfo::getProperties()
{
    return m_pProperties;
}

// -- CCTMXTilesetInfo ----------------------------------------------------------------------------

CCTMXTilesetInfo::CCTMXTilesetInfo()
    : m_uFirstGid(0), m_tTileSize(CCSizeZero), m_uSpacing(0), m_uMargin(0), m_tImageSize(CCSizeZero)
{
}

CCTMXTilesetInfo::~CCTMXTilesetInfo() {}

// Counts the whole tiles along one side of a tileset image. Every tile after the first also needs
// one spacing, so the image plus one spacing, less the margin, is divided by tile plus spacing.
// Example: image 100, margin 2, spacing 1 and tile 32 give (100 - 2 + 1) / 33 = 3.
static unsigned int tilesAlong(float image, unsigned int margin, unsigned int spacing, float tile)
{
    float step = tile + (float)spacing;
    // A non-positive step, or a margin that leaves no room, gives 0 instead of a negative or
    // infinite count.
    if (step <= 0 || image + (float)spacing <= (float)margin)
    {
        return 0;
    }
    return (unsigned int)((image - (float)margin + (float)spacing) / step);
}

unsigned int CCTMXTilesetInfo::tileCount()
{
    unsigned long long columns = tilesAlong(m_tImageSize.width, m_uMargin, m_uSpacing, m_tTileSize.width);
    unsigned long long rows = tilesAlong(m_tImageSize.height, m_uMargin, m_uSpacing, m_tTileSize.height);
    // Multiplied in 64 bits and clamped, so a huge image reports UINT_MAX instead of wrapping.
    unsigned long long count = columns * rows;
    return count > UINT_MAX ? UINT_MAX : (unsigned int)count;
}

// Returns the pixel rectangle of a tile in the tileset image. The tile index modulo the column
// count gives the column and the index divided by it gives the row, counted from the image's
// top-left.
CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid)
{
    CCRect rect;
    rect.size = m_tTileSize;
    gid &= kCCFlippedMask;
    gid = gid - m_uFirstGid;
    unsigned int columns = tilesAlong(m_tImageSize.width, m_uMargin, m_uSpacing, m_tTileSize.width);
    // An image narrower than one tile gives 0 columns; treating it as one column avoids dividing
    // by zero.
    if (columns == 0)
    {
        columns = 1;
    }
    // Example: 32x32 tiles, spacing 1, margin 2, 3 columns and first GID 1 with GID 5 give index
    // 4, column 1, row 1, so the origin is (35, 35).
    rect.origin.x = (float)((gid % columns) * (m_tTileSize.width + m_uSpacing) + m_uMargin);
    rect.origin.y = (float)((gid / columns) * (m_tTileSize.height + m_uSpacing) + m_uMargin);
    return rect;
}

// -- CCTMXMapInfo --------------------------------------------------------------------------------

CCTMXMapInfo::CCTMXMapInfo()
    : m_nOrientation(CCTMXOrientationOrtho), m_tMapSize(CCSizeZero), m_tTileSize(CCSizeZero), m_pLayers(NULL),
      m_pTilesets(NULL), m_pObjectGroups(NULL), m_nParentElement(TMXPropertyNone), m_uParentGID(0),
      m_nLayerAttribs(TMXLayerAttribNone), m_bStoringCharacters(false), m_pProperties(NULL),
      m_pTileProperties(NULL), m_uCurrentFirstGID(0), m_bFailed(false), m_bInData(false),
      m_bInProperty(false), m_bSawMap(false), m_nTSXDepth(0)
{
}

CCTMXMapInfo::~CCTMXMapInfo()
{
    CC_SAFE_RELEASE(m_pTilesets);
    CC_SAFE_RELEASE(m_pLayers);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
}

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const char* tmxFile)
{
    CCTMXMapInfo* pRet = new CCTMXMapInfo();
    if (pRet->initWithTMXFile(tmxFile))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCTMXMapInfo* CCTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath)
{
    CCTMXMapInfo* pRet = new CCTMXMapInfo();
    if (pRet->initWithXML(tmxString, resourcePath))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

// Gives the record fresh autoreleased containers, retained by the setters, and resets the parse
// state below before a parse starts.
void CCTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath)
{
    setTilesets(CCArray::create());
    setLayers(CCArray::create());
    if (tmxFileName)
    {
        // This full path is what parseXMLFile reads, and what tileset and image names are resolved
        // against.
        m_sTMXFileName = CCFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    }
    // resolvePath uses this only while no file is being parsed, that is, for map text given as a
    // string.
    if (resourcePath)
    {
        m_sResources = resourcePath;
    }
    setObjectGroups(CCArray::create());
    setProperties(CCDictionary::create());
    setTileProperties(CCDictionary::create());

    m_sCurrentString = "";
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_uCurrentFirstGID = 0;
    m_bFailed = false;
    m_bSawMap = false;
}

bool CCTMXMapInfo::initWithTMXFile(const char* tmxFile)
{
    internalInit(tmxFile, NULL);
    return parseXMLFile(m_sTMXFileName.c_str());
}

bool CCTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath)
{
    internalInit(NULL, resourcePath);
    return parseXMLString(tmxString);
}

bool CCTMXMapInfo::parseXMLString(const char* xmlString)
{
    if (!xmlString)
    {
        return false;
    }
    // No file name is passed, so paths in the text resolve against the resource path.
    return parseXMLData(xmlString, (unsigned int)strlen(xmlString), std::string());
}

// Reads the whole file, parses it and frees the buffer with delete[]; a read failure is reported
// through fail.
bool CCTMXMapInfo::parseXMLFile(const char* xmlFilename)
{
    unsigned long size = 0;
    std::string name = xmlFilename ? xmlFilename : "";
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(name.c_str(), "rb", &size);
    if (!data)
    {
        fail("cannot read %s", name.c_str());
        return false;
    }
    // parseXMLData takes an unsigned int length, so a larger file returns false without being
    // parsed.
    bool ok = size <= UINT_MAX && parseXMLData((const char*)data, (unsigned int)size, name);
    delete[] data;
    return ok;
}

bool CCTMXMapInfo::parseXMLData(const char* data, unsigned int length, const std::string& fileName)
{
    // The current file is saved and restored because a tileset file is parsed in the middle of the
    // map's own parse, and names after it must resolve against the map again.
    std::string outer = m_sCurrentFile;
    m_sCurrentFile = fileName;
    CCSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    bool wellFormed = parser.parse(data, length);
    m_sCurrentFile = outer;
    if (!wellFormed)
    {
        fail("%s is not a well-formed document", fileName.empty() ? "the map text" : fileName.c_str());
    }
    // The outermost document must have been a map.
    if (!m_bFailed && m_nTSXDepth == 0 && !m_bSawMap)
    {
        fail("%s holds no map", fileName.empty() ? "the map text" : fileName.c_str());
    }
    // m_bFailed is shared with a nested tileset parse, so an error there also makes the map's
    // parse return false.
    return !m_bFailed;
}

void CCTMXMapInfo::fail(const char* format, ...)
{
    // Only the first failure is logged; later calls return at once.
    if (m_bFailed)
    {
        return;
    }
    m_bFailed = true;
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf truncates messages longer than 511 characters instead of overrunning the buffer.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    CCLog("cocos2d: TMX: %s", text);
}

// Names inside a file resolve relative to that file, so an image named in a tileset file resolves
// next to it. For map text, names are joined to the resource folder.
std::string CCTMXMapInfo::resolvePath(const char* name)
{
    std::string file = name ? name : "";
    if (!m_sCurrentFile.empty())
    {
        return CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(file.c_str(), m_sCurrentFile.c_str());
    }
    if (m_sResources.empty())
    {
        return file;
    }
    // Example: resources "maps" and name "a.png" give "maps/a.png"; a trailing slash is not
    // doubled.
    return m_sResources + (m_sResources[m_sResources.size() - 1] == '/' ? "" : "/") + file;
}

void CCTMXMapInfo::setLayers(CCArray* pval)
{
    CC_SAFE_RETAIN(pval);
    CC_SAFE_RELEASE(m_pLayers);
    m_pLayers = pval;
}

void CCTMXMapInfo::setTilesets(CCArray* pval)
{
    CC_SAFE_RETAIN(pval);
    CC_SAFE_RELEASE(m_pTilesets);
    m_pTilesets = pval;
}

void CCTMXMapInfo::setObjectGroups(CCArray* val)
{
    CC_SAFE_RETAIN(val);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = val;
}

void CCTMXMapInfo::setProperties(CCDictionary* pval)
{
    CC_SAFE_RETAIN(pval);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = pval;
}

void CCTMXMapInfo::setTileProperties(CCDictionary* tileProperties)
{
    CC_SAFE_RETAIN(tileProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = tileProperties;
}

// -- Elements --------------------------------------------------------------------------------------

void CCTMXMapInfo::startElement(void* ctx, const char* name, const char** atts)
{
    CC_UNUSED_PARAM(ctx);
    // After a failure every element is ignored, so a half-read map gets no more records.
    if (m_bFailed || !name)
    {
        return;
    }
    std::string elementName = name;

    if (elementName == "map")
    {
        m_bSawMap = true;
        const char* version = attribute(atts, "version");
        // Versions other than 1.0 are only logged, and parsing goes on.
        if (version && strcmp(version, "1.0") != 0)
        {
            CCLOG("cocos2d: TMXFormat: Unsupported TMX version: %s", version);
        }
        const char* orientation = attribute(atts, "orientation");
        // A missing orientation counts as orthogonal; any other unknown name fails the parse.
        std::string o = orientation ? orientation : "orthogonal";
        if (o == "orthogonal")
        {
            m_nOrientation = CCTMXOrientationOrtho;
        }
        else if (o == "isometric")
        {
            m_nOrientation = CCTMXOrientationIso;
        }
        else if (o == "hexagonal")
        {
            m_nOrientation = CCTMXOrientationHex;
        }
        else
        {
            fail("unsupported orientation '%s'", o.c_str());
            return;
        }
        // Missing sizes read as 0 and negative ones fail. Width times height is checked in 64 bits
        // against kCCTMXMaxTilesPerLayer before the sizes are stored as floats.
        int width = intAttribute(atts, "width");
        int height = intAttribute(atts, "height");
        int tileWidth = intAttribute(atts, "tilewidth");
        int tileHeight = intAttribute(atts, "tileheight");
        if (width < 0 || height < 0 || tileWidth < 0 || tileHeight < 0)
        {
            fail("the map has a negative size");
            return;
        }
        if ((unsigned long long)width * (unsigned long long)height > kCCTMXMaxTilesPerLayer)
        {
            fail("a map of %d x %d tiles is larger than %u tiles", width, height, kCCTMXMaxTilesPerLayer);
            return;
        }
        m_tMapSize = CCSizeMake((float)width, (float)height);
        m_tTileSize = CCSizeMake((float)tileWidth, (float)tileHeight);
        // Properties read from here on belong to the map until its element ends or another element
        // takes over.
        m_nParentElement = TMXPropertyMap;
    }
    else if (elementName == "tileset")
    {
        const char* source = attribute(atts, "source");
        // An external tileset named at the map's level: its file is parsed at once through these
        // same callbacks. m_nTSXDepth marks the nesting, and m_uCurrentFirstGID carries this
        // element's firstgid into the tileset element found in that file.
        if (source && m_nTSXDepth == 0)
        {
            std::string path = resolvePath(source);
            int firstGid = intAttribute(atts, "firstgid");
            m_uCurrentFirstGID = firstGid > 0 ? (unsigned int)firstGid : 0;
            ++m_nTSXDepth;
            // The result is not checked here, because any failure sets m_bFailed, which stops the
            // rest of the map.
            parseXMLFile(path.c_str());
            --m_nTSXDepth;
            m_uCurrentFirstGID = 0;
            return;
        }
        // Inside a tileset file a further source is refused, so nesting is at most one level.
        if (source)
        {
            fail("a tileset file names another tileset file");
            return;
        }
        int tileWidth = intAttribute(atts, "tilewidth");
        int tileHeight = intAttribute(atts, "tileheight");
        int spacing = intAttribute(atts, "spacing");
        int margin = intAttribute(atts, "margin");
        // Tile sizes must be positive, and spacing and margin must not be negative, before they
        // are stored as unsigned values.
        if (tileWidth <= 0 || tileHeight <= 0 || spacing < 0 || margin < 0)
        {
            fail("tileset '%s' has a bad tile size, spacing or margin",
                 attribute(atts, "name") ? attribute(atts, "name") : "");
            return;
        }
        CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
        const char* tilesetName = attribute(atts, "name");
        tileset->m_sName = tilesetName ? tilesetName : "";
        // In a tileset file, the first GID is the one read from the map's referring element, not
        // from this element.
        if (m_nTSXDepth > 0)
        {
            tileset->m_uFirstGid = m_uCurrentFirstGID;
        }
        else
        {
            int firstGid = intAttribute(atts, "firstgid");
            tileset->m_uFirstGid = firstGid > 0 ? (unsigned int)firstGid : 0;
        }
        tileset->m_uSpacing = (unsigned int)spacing;
        tileset->m_uMargin = (unsigned int)margin;
        tileset->m_tTileSize = CCSizeMake((float)tileWidth, (float)tileHeight);
        // The array retains the tileset, so the reference from new is released right away; layers,
        // groups and objects follow the same pattern.
        m_pTilesets->addObject(tileset);
        tileset->release();
        // Tileset properties have no place in the map's data.
        m_nParentElement = TMXPropertyNone;
    }
    else if (elementName == "tile")
    {
        // Inside data, each tile element adds one cell, and a missing gid attribute counts as 0.
        if (m_bInData)
        {
            CCTMXLayerInfo* layer = (CCTMXLayerInfo*)m_pLayers->lastObject();
            unsigned long long cells = (unsigned long long)layer->m_tLayerSize.width *
                                       (unsigned long long)layer->m_tLayerSize.height;
            // Checked before each push, so m_vCells never grows past the layer's cell count.
            if (m_vCells.size() >= cells)
            {
                fail("layer '%s' has more tiles than cells", layer->m_sName.c_str());
                return;
            }
            const char* gid = attribute(atts, "gid");
            unsigned int value = 0;
            if (gid && !parseCell(gid, gid + strlen(gid), &value))
            {
                fail("layer '%s' has a bad tile '%s'", layer->m_sName.c_str(), gid);
                return;
            }
            m_vCells.push_back(value);
            return;
        }
        // Outside layer data, a tile element belongs to the last tileset and starts a property
        // dictionary for that tile's GID.
        CCTMXTilesetInfo* tileset = (CCTMXTilesetInfo*)m_pTilesets->lastObject();
        if (!tileset)
        {
            return;
        }
        // The GID is the first GID plus the local id: first GID 65 and id 4 give 69. A repeated id
        // replaces the earlier dictionary.
        m_uParentGID = tileset->m_uFirstGid + (unsigned int)intAttribute(atts, "id");
        CCDictionary* dict = new CCDictionary();
        m_pTileProperties->setObject(dict, (intptr_t)m_uParentGID);
        dict->release();
        m_nParentElement = TMXPropertyTile;
    }
    else if (elementName == "layer")
    {
        // Width times height is limited as for the map, which also bounds the buffer that
        // decodeTiles allocates.
        CCTMXLayerInfo* layer = new CCTMXLayerInfo();
        const char* layerName = attribute(atts, "name");
        layer->m_sName = layerName ? layerName : "";
        int width = intAttribute(atts, "width");
        int height = intAttribute(atts, "height");
        if (width < 0 || height < 0 ||
            (unsigned long long)width * (unsigned long long)height > kCCTMXMaxTilesPerLayer)
        {
            fail("layer '%s' of %d x %d tiles is refused", layer->m_sName.c_str(), width, height);
            layer->release();
            return;
        }
        layer->m_tLayerSize = CCSizeMake((float)width, (float)height);
        const char* visible = attribute(atts, "visible");
        // Only visible="0" hides a layer; any other value, or none, leaves it visible.
        layer->m_bVisible = !(visible && strcmp(visible, "0") == 0);
        float opacity = floatAttribute(atts, "opacity", 1.0f);
        opacity = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
        // Opacity is clamped to 0..1 and then scaled, so 0.5 gives 127.
        layer->m_cOpacity = (unsigned char)(255 * opacity);
        layer->m_tOffset = ccp((float)intAttribute(atts, "x"), (float)intAttribute(atts, "y"));
        m_pLayers->addObject(layer);
        layer->release();
        m_nParentElement = TMXPropertyLayer;
    }
    else if (elementName == "objectgroup")
    {
        CCTMXObjectGroup* objectGroup = new CCTMXObjectGroup();
        const char* groupName = attribute(atts, "name");
        objectGroup->setGroupName(groupName ? groupName : "");
        CCPoint positionOffset;
        // The group's x and y are given in tiles and stored in pixels: x 2 with 32-pixel tiles
        // gives 64. The product is formed in double and clamped.
        positionOffset.x = (float)clampInt((double)intAttribute(atts, "x") * m_tTileSize.width);
        positionOffset.y = (float)clampInt((double)intAttribute(atts, "y") * m_tTileSize.height);
        objectGroup->setPositionOffset(positionOffset);
        m_pObjectGroups->addObject(objectGroup);
        objectGroup->release();
        m_nParentElement = TMXPropertyObjectGroup;
    }
    else if (elementName == "imagelayer")
    {
        // Not drawn: its image and properties are passed over.
        m_nParentElement = kParentImageLayer;
    }
    else if (elementName == "image")
    {
        // The tileset's own image; images of single tiles and image layers are not drawn.
        CCTMXTilesetInfo* tileset = (CCTMXTilesetInfo*)m_pTilesets->lastObject();
        const char* source = attribute(atts, "source");
        // Only the first such image is kept, with its name resolved as for tileset files.
        if (tileset && source && m_nParentElement == TMXPropertyNone && tileset->m_sSourceImage.empty())
        {
            tileset->m_sSourceImage = resolvePath(source);
        }
    }
    else if (elementName == "data")
    {
        // Tile data is accepted only while a layer is the current parent; anywhere else it fails
        // the parse.
        CCTMXLayerInfo* layer = (CCTMXLayerInfo*)m_pLayers->lastObject();
        if (!layer || m_nParentElement != TMXPropertyLayer)
        {
            fail("tile data outside a layer");
            return;
        }
        const char* encoding = attribute(atts, "encoding");
        const char* compression = attribute(atts, "compression");
        std::string enc = encoding ? encoding : "";
        std::string comp = compression ? compression : "";
        m_sCurrentString.clear();
        m_vCells.clear();
        // base64 data may be plain, gzip or zlib, and any other compression fails. Its text is
        // stored so that decodeTiles can decode it when the data element ends.
        if (enc == "base64")
        {
            int attribs = TMXLayerAttribBase64;
            if (comp == "gzip")
            {
                attribs |= TMXLayerAttribGzip;
            }
            else if (comp == "zlib")
            {
                attribs |= TMXLayerAttribZlib;
            }
            else if (!comp.empty())
            {
                fail("layer '%s': unsupported compression '%s'", layer->m_sName.c_str(), comp.c_str());
                return;
            }
            m_nLayerAttribs = attribs;
            m_bStoringCharacters = true;
        }
        else if ((enc == "csv" || enc.empty()) && comp.empty())
        {
            m_nLayerAttribs = TMXLayerAttribNone;
            // csv text is gathered for parsing. With no encoding, the cells arrive as tile
            // elements and no text is stored.
            m_bStoringCharacters = enc == "csv";
        }
        else
        {
            fail("layer '%s': unsupported encoding '%s'", layer->m_sName.c_str(), enc.c_str());
            return;
        }
        // m_sPropertyName holds the encoding until the data ends, and decodeTiles reads it to
        // choose the csv path.
        m_sPropertyName = enc;
        m_bInData = true;
    }
    else if (elementName == "object")
    {
        CCTMXObjectGroup* objectGroup = (CCTMXObjectGroup*)m_pObjectGroups->lastObject();
        if (!objectGroup)
        {
            return;
        }
        CCDictionary* dict = new CCDictionary();
        // These attributes are stored for every object, as empty strings when absent.
        static const char* const kPlainKeys[] = {"name", "type", "width", "height", "gid"};
        for (size_t i = 0; i < sizeof(kPlainKeys) / sizeof(kPlainKeys[0]); ++i)
        {
            const char* value = attribute(atts, kPlainKeys[i]);
            CCString* text = new CCString(value ? value : "");
            dict->setObject(text, kPlainKeys[i]);
            text->release();
        }
        char buffer[32];
        // x is stored only when present, in pixels with the group's offset added.
        if (attribute(atts, "x"))
        {
            int x = clampInt((double)intAttribute(atts, "x") + objectGroup->getPositionOffset().x);
            snprintf(buffer, sizeof(buffer), "%d", x);
            dict->setObject(CCString::create(buffer), "x");
        }
        // Tiled counts y down from the map's top edge; the engine counts it up from the bottom.
        double y = (double)intAttribute(atts, "y") + objectGroup->getPositionOffset().y;
        // Example: 10 rows of 32-pixel tiles, y 40, height 16 and no offset give 320 - 40 - 16 =
        // 264.
        y = (double)m_tMapSize.height * m_tTileSize.height - y - intAttribute(atts, "height");
        snprintf(buffer, sizeof(buffer), "%d", clampInt(y));
        dict->setObject(CCString::create(buffer), "y");
        objectGroup->getObjects()->addObject(dict);
        dict->release();
        m_nParentElement = TMXPropertyObject;
    }
    else if (elementName == "polygon" || elementName == "polyline")
    {
        // A polygon or polyline attaches to the last object of the last group; without such an
        // object, or without points, it is dropped.
        CCTMXObjectGroup* objectGroup = (CCTMXObjectGroup*)m_pObjectGroups->lastObject();
        CCDictionary* dict = objectGroup ? (CCDictionary*)objectGroup->getObjects()->lastObject() : NULL;
        const char* value = attribute(atts, "points");
        if (!dict || !value)
        {
            return;
        }
        CCArray* points = CCArray::create();
        const char* p = value;
        // points is a space-separated list of x,y pairs, and runs of spaces are skipped. Example:
        // "0,0 32,-16" gives {x 0, y 0} and {x 32, y -16}, each shifted by the group's offset and
        // truncated to an int.
        while (*p)
        {
            while (*p == ' ')
            {
                ++p;
            }
            if (!*p)
            {
                break;
            }
            const char* end = p;
            while (*end && *end != ' ')
            {
                ++end;
            }
            std::string pair(p, end);
            p = end;
            size_t comma = pair.find(',');
            CCDictionary* point = CCDictionary::create();
            char buffer[32];
            snprintf(
                buffer, sizeof(buffer), "%d",
                clampInt(strtod(pair.substr(0, comma).c_str(), NULL) + objectGroup->getPositionOffset().x));
            point->setObject(CCString::create(buffer), "x");
            // A pair without a comma gets an x but no y.
            if (comma != std::string::npos)
            {
                snprintf(buffer, sizeof(buffer), "%d",
                         clampInt(strtod(pair.substr(comma + 1).c_str(), NULL) +
                                  objectGroup->getPositionOffset().y));
                point->setObject(CCString::create(buffer), "y");
            }
            points->addObject(point);
        }
        dict->setObject(points, elementName == "polygon" ? "points" : "polylinePoints");
    }
    else if (elementName == "property")
    {
        const char* propertyName = attribute(atts, "name");
        const char* value = attribute(atts, "value");
        m_sPropertyName = propertyName ? propertyName : "";
        m_bInProperty = true;
        // A non-empty value attribute is taken as it is; otherwise the element's text is gathered
        // until the property ends.
        if (value && *value)
        {
            m_sCurrentString = value;
            m_bStoringCharacters = false;
        }
        else
        {
            // A value with line breaks is written as the element's text.
            m_sCurrentString.clear();
            m_bStoringCharacters = true;
        }
    }
}

// Finishes what startElement opened: data is decoded, a property is filed under the current
// parent, and the parent resets when its element closes.
void CCTMXMapInfo::endElement(void* ctx, const char* name)
{
    CC_UNUSED_PARAM(ctx);
    if (m_bFailed || !name)
    {
        return;
    }
    std::string elementName = name;

    // m_bInData is set only by an accepted data start, so a stray data end decodes nothing.
    if (elementName == "data" && m_bInData)
    {
        m_bInData = false;
        m_bStoringCharacters = false;
        finishLayerData();
        m_sCurrentString.clear();
        // Swapping with an empty vector frees the cell storage, which clear alone would keep.
        std::vector<unsigned int>().swap(m_vCells);
    }
    else if (elementName == "property" && m_bInProperty)
    {
        m_bInProperty = false;
        m_bStoringCharacters = false;
        CCString* value = CCString::create(m_sCurrentString);
        m_sCurrentString.clear();
        // The target is the last record of the parent's kind, made by the matching start element.
        // Under a tileset, an image layer or no parent, the property is dropped.
        switch (m_nParentElement)
        {
        case TMXPropertyMap:
            m_pProperties->setObject(value, m_sPropertyName);
            break;
        case TMXPropertyLayer:
            ((CCTMXLayerInfo*)m_pLayers->lastObject())->getProperties()->setObject(value, m_sPropertyName);
            break;
        case TMXPropertyObjectGroup:
            ((CCTMXObjectGroup*)m_pObjectGroups->lastObject())
                ->getProperties()
                ->setObject(value, m_sPropertyName);
            break;
        case TMXPropertyObject:
        {
            CCTMXObjectGroup* group = (CCTMXObjectGroup*)m_pObjectGroups->lastObject();
            ((CCDictionary*)group->getObjects()->lastObject())->setObject(value, m_sPropertyName);
            break;
        }
        case TMXPropertyTile:
            ((CCDictionary*)m_pTileProperties->objectForKey((intptr_t)m_uParentGID))
                ->setObject(value, m_sPropertyName);
            break;
        default:
            break;
        }
    }
    else if (elementName == "layer")
    {
        CCTMXLayerInfo* layer = (CCTMXLayerInfo*)m_pLayers->lastObject();
        // A layer with cells but no decoded tiles fails here; a 0 x 0 layer may have none.
        if (layer && !layer->m_pTiles && layer->m_tLayerSize.width * layer->m_tLayerSize.height > 0)
        {
            fail("layer '%s' has no tile data", layer->m_sName.c_str());
            return;
        }
        m_nParentElement = TMXPropertyNone;
    }
    else if (elementName == "map" || elementName == "objectgroup" || elementName == "object" ||
             elementName == "tile" || elementName == "imagelayer")
    {
        // Closing a parent stops later properties from attaching to it.
        m_nParentElement = TMXPropertyNone;
    }
}

void CCTMXMapInfo::textHandler(void* ctx, const char* ch, int len)
{
    CC_UNUSED_PARAM(ctx);
    // Text is kept only between the starts and ends that set m_bStoringCharacters, so white space
    // between other elements is ignored.
    if (m_bFailed || !m_bStoringCharacters || !ch || len <= 0)
    {
        return;
    }
    m_sCurrentString.append(ch, (size_t)len);
}

// -- Layer data ------------------------------------------------------------------------------------

void CCTMXMapInfo::finishLayerData()
{
    CCTMXLayerInfo* layer = (CCTMXLayerInfo*)m_pLayers->lastObject();
    // decodeTiles reports its own failures through fail, so nothing more is needed here.
    if (!decodeTiles(layer))
    {
        return;
    }
}

// Builds a fresh cell array for the layer from the stored text or tile elements and swaps it in
// only on success, so a failed decode leaves the layer's earlier tiles untouched.
bool CCTMXMapInfo::decodeTiles(CCTMXLayerInfo* layer)
{
    // The sizes were checked at the layer's start: at most kCCTMXMaxTilesPerLayer cells.
    size_t cells = (size_t)layer->m_tLayerSize.width * (size_t)layer->m_tLayerSize.height;
    // Four bytes per cell; cells was bounded by the layer check, so this product stays small.
    size_t bytes = cells * 4;
    // A 0 x 0 layer still gets a one-byte buffer, because malloc(0) may return NULL, which would
    // look like running out of memory.
    unsigned int* tiles = (unsigned int*)malloc(bytes ? bytes : 1);
    if (!tiles)
    {
        fail("no memory for layer '%s'", layer->m_sName.c_str());
        return false;
    }

    bool ok = true;
    const std::string& encoding = m_sPropertyName;
    if (m_nLayerAttribs & TMXLayerAttribBase64)
    {
        unsigned char* decoded = NULL;
        int length = base64Decode((const unsigned char*)m_sCurrentString.data(),
                                  (unsigned int)m_sCurrentString.size(), &decoded);
        if (!decoded && !m_sCurrentString.empty())
        {
            fail("layer '%s': bad base64 data", layer->m_sName.c_str());
            ok = false;
        }
        else if (m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib))
        {
            // Inflated straight into the layer's own buffer: a stream that would unpack to more
            // than the layer holds is refused there.
            z_stream stream;
            memset(&stream, 0, sizeof(stream));
            // 15 + 32 asks zlib to detect a gzip or zlib header by itself, so both compressions
            // share this path.
            int err = inflateInit2(&stream, 15 + 32);
            if (err == Z_OK)
            {
                unsigned char spare = 0;
                stream.next_in = decoded;
                stream.avail_in = (uInt)length;
                // With no cells, the spare byte gives inflate somewhere to write, so any output at
                // all shows up as too long.
                stream.next_out = bytes ? (Bytef*)tiles : &spare;
                stream.avail_out = bytes ? (uInt)bytes : 1;
                err = inflate(&stream, Z_FINISH);
                // The stream must fill the buffer exactly: a short stream ends early, and a long
                // one runs out of room and never reaches Z_STREAM_END.
                if (err == Z_STREAM_END && stream.total_out != bytes)
                {
                    err = Z_DATA_ERROR;
                }
                inflateEnd(&stream);
            }
            if (err != Z_STREAM_END)
            {
                fail("layer '%s': compressed data is corrupt or does not unpack to %lu bytes",
                     layer->m_sName.c_str(), (unsigned long)bytes);
                ok = false;
            }
        }
        else if ((size_t)length != bytes)
        {
            fail("layer '%s': %d bytes of data for %lu cells", layer->m_sName.c_str(), length,
                 (unsigned long)cells);
            ok = false;
        }
        else if (bytes)
        {
            memcpy(tiles, decoded, bytes);
        }
        // decoded is freed on every base64 path, the failed ones included.
        free(decoded);
        if (ok)
        {
            // Cells are stored little-endian.
            unsigned char* raw = (unsigned char*)tiles;
            // Each cell's four bytes are read before the same four are overwritten, so the
            // conversion works in place. Example: bytes 05 00 00 80 give 0x80000005.
            for (size_t i = 0; i < cells; ++i)
            {
                const unsigned char* b = raw + i * 4;
                tiles[i] = (unsigned int)b[0] | ((unsigned int)b[1] << 8) | ((unsigned int)b[2] << 16) |
                           ((unsigned int)b[3] << 24);
            }
        }
    }
    else if (encoding == "csv")
    {
        const char* p = m_sCurrentString.c_str();
        const char* end = p + m_sCurrentString.size();
        size_t count = 0;
        while (ok && p < end)
        {
            // Each item runs to the next comma or the end of the text; line breaks are white space
            // that parseCell trims.
            const char* comma = (const char*)memchr(p, ',', (size_t)(end - p));
            const char* itemEnd = comma ? comma : end;
            unsigned int value = 0;
            bool blank = true;
            for (const char* q = p; q < itemEnd; ++q)
            {
                blank = blank && isSpace(*q);
            }
            // A blank last item after a trailing comma ends the list, so the text 1,2, followed by
            // a newline yields two values.
            if (blank && !comma && count > 0)
            {
                // White space after the last value.
                break;
            }
            if (!parseCell(p, itemEnd, &value))
            {
                fail("layer '%s': bad value in the comma-separated data", layer->m_sName.c_str());
                ok = false;
                break;
            }
            // Checked before storing, so a longer list cannot write past the buffer.
            if (count >= cells)
            {
                fail("layer '%s' has more values than cells", layer->m_sName.c_str());
                ok = false;
                break;
            }
            tiles[count++] = value;
            p = comma ? comma + 1 : end;
        }
        // Fewer values than cells also fail, so every cell must be given.
        if (ok && count != cells)
        {
            fail("layer '%s': %lu values for %lu cells", layer->m_sName.c_str(), (unsigned long)count,
                 (unsigned long)cells);
            ok = false;
        }
    }
    else
    {
        // With no encoding, the cells came from tile elements, and their number must match the
        // layer's count exactly.
        if (m_vCells.size() != cells)
        {
            fail("layer '%s': %lu tiles for %lu cells", layer->m_sName.c_str(),
                 (unsigned long)m_vCells.size(), (unsigned long)cells);
            ok = false;
        }
        else if (cells)
        {
            memcpy(tiles, m_vCells.data(), bytes);
        }
    }

    if (!ok)
    {
        free(tiles);
        return false;
    }
    // The old buffer is freed only if the layer owned it; afterwards the layer owns the new one.
    if (layer->m_bOwnTiles && layer->m_pTiles)
    {
        free(layer->m_pTiles);
    }
    layer->m_pTiles = tiles;
    layer->m_bOwnTiles = true;
    return true;
}

NS_CC_END
