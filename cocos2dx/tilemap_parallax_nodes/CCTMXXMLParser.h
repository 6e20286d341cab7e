#ifndef __CC_TM_XML_PARSER__
#define __CC_TM_XML_PARSER__

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "platform/CCSAXParser.h"

#include <string>
#include <vector>

NS_CC_BEGIN

class CCTMXObjectGroup;

// The map orientations (values as the Lua side knows them).
enum
{
    CCTMXOrientationOrtho,
    CCTMXOrientationHex,
    CCTMXOrientationIso,
};

// How the current layer's data is written.
enum
{
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// The element a <property> belongs to.
enum
{
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile
};

// Bits of a cell value above the GID proper.
typedef enum ccTMXTileFlags_
{
    kCCTMXTileHorizontalFlag = 0x80000000,
    kCCTMXTileVerticalFlag = 0x40000000,
    kCCTMXTileDiagonalFlag = 0x20000000,
    kCCFlipedAll = (kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag | kCCTMXTileDiagonalFlag),
    kCCFlippedMask = ~(kCCFlipedAll)
} ccTMXTileFlags;

// A map holds at most this many cells per layer (a bigger one is refused before anything is allocated).
static const unsigned int kCCTMXMaxTilesPerLayer = 1u << 24;

/**
 * One tile layer as read: its name, size in tiles, the cell values (GID plus flip bits, in host
 * order, row-major from the top row) and its properties.
 */
class CC_DLL CCTMXLayerInfo : public CCObject
{
public:
    CCTMXLayerInfo();
    virtual ~CCTMXLayerInfo();

    void setProperties(CCDictionary* properties);
    CCDictionary* getProperties();

    CCDictionary* m_pProperties;
    std::string m_sName;
    CCSize m_tLayerSize;
    // malloc'ed; freed with the info while m_bOwnTiles holds (a layer made from it takes it over).
    unsigned int* m_pTiles;
    bool m_bVisible;
    unsigned char m_cOpacity;
    bool m_bOwnTiles;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    // Offset of the layer in tiles.
    CCPoint m_tOffset;
};

/**
 * One tileset: its first GID, tile size, spacing and margin (pixels) and the image it is cut from.
 * The image size is known once the image is loaded.
 */
class CC_DLL CCTMXTilesetInfo : public CCObject
{
public:
    CCTMXTilesetInfo();
    virtual ~CCTMXTilesetInfo();

    // The pixel rectangle of a GID's tile in the image (flip bits ignored).
    CCRect rectForGID(unsigned int gid);
    // Tiles the image holds (0 while its size is unknown).
    unsigned int tileCount();

    std::string m_sName;
    unsigned int m_uFirstGid;
    CCSize m_tTileSize;
    unsigned int m_uSpacing;
    unsigned int m_uMargin;
    std::string m_sSourceImage;
    CCSize m_tImageSize;
};

/**
 * Reads a TMX map (and the TSX tilesets it names) into map, layer, tileset and object-group infos.
 * Files come through the shared file utilities. Anything the map cannot be built from (bad
 * encoding, wrong data size, a map above kCCTMXMaxTilesPerLayer cells, an unknown orientation, a
 * document that is not well-formed) makes the parse fail with one log line.
 */
class CC_DLL CCTMXMapInfo : public CCObject, public CCSAXDelegator
{
public:
    CCTMXMapInfo();
    virtual ~CCTMXMapInfo();

    static CCTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    // resourcePath: the folder image and tileset names are taken relative to.
    static CCTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);
    bool parseXMLFile(const char* xmlFilename);
    bool parseXMLString(const char* xmlString);

    int getOrientation() const { return m_nOrientation; }
    void setOrientation(int val) { m_nOrientation = val; }
    const CCSize& getMapSize() const { return m_tMapSize; }
    void setMapSize(const CCSize& sz) { m_tMapSize = sz; }
    const CCSize& getTileSize() const { return m_tTileSize; }
    void setTileSize(const CCSize& sz) { m_tTileSize = sz; }
    CCArray* getLayers() { return m_pLayers; }
    void setLayers(CCArray* pval);
    CCArray* getTilesets() { return m_pTilesets; }
    void setTilesets(CCArray* pval);
    CCArray* getObjectGroups() { return m_pObjectGroups; }
    void setObjectGroups(CCArray* val);
    int getParentElement() const { return m_nParentElement; }
    void setParentElement(int val) { m_nParentElement = val; }
    unsigned int getParentGID() const { return m_uParentGID; }
    void setParentGID(unsigned int val) { m_uParentGID = val; }
    int getLayerAttribs() const { return m_nLayerAttribs; }
    void setLayerAttribs(int val) { m_nLayerAttribs = val; }
    bool getStoringCharacters() const { return m_bStoringCharacters; }
    void setStoringCharacters(bool val) { m_bStoringCharacters = val; }
    CCDictionary* getProperties() { return m_pProperties; }
    void setProperties(CCDictionary* pval);
    // Per-GID property dictionaries (keys: the GID).
    CCDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(CCDictionary* tileProperties);
    const char* getCurrentString() const { return m_sCurrentString.c_str(); }
    void setCurrentString(const char* currentString)
    {
        m_sCurrentString = currentString ? currentString : "";
    }
    const char* getTMXFileName() const { return m_sTMXFileName.c_str(); }
    void setTMXFileName(const char* fileName) { m_sTMXFileName = fileName ? fileName : ""; }

    // -- CCSAXDelegator ------------------------------------------------------------------------
    void startElement(void* ctx, const char* name, const char** atts);
    void endElement(void* ctx, const char* name);
    void textHandler(void* ctx, const char* ch, int len);

    // True once the document was found unusable; later events are ignored.
    bool hasFailed() const { return m_bFailed; }

protected:
    void internalInit(const char* tmxFileName, const char* resourcePath);
    bool parseXMLData(const char* data, unsigned int length, const std::string& fileName);
    // Logs the reason (once) and stops taking events.
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A path named inside the file being read, resolved against it (or the resource folder).
    std::string resolvePath(const char* name);
    void finishLayerData();
    bool decodeTiles(class CCTMXLayerInfo* layer);

    int m_nOrientation;
    CCSize m_tMapSize;
    CCSize m_tTileSize;
    CCArray* m_pLayers;
    CCArray* m_pTilesets;
    CCArray* m_pObjectGroups;
    int m_nParentElement;
    unsigned int m_uParentGID;
    int m_nLayerAttribs;
    bool m_bStoringCharacters;
    CCDictionary* m_pProperties;
    CCDictionary* m_pTileProperties;
    std::string m_sCurrentString;
    std::string m_sTMXFileName;
    std::string m_sResources;

    // The file whose events arrive now (a TSX while a tileset's source is read).
    std::string m_sCurrentFile;
    // The first GID a TSX being read takes (0 when none).
    unsigned int m_uCurrentFirstGID;
    bool m_bFailed;
    bool m_bInData;
    bool m_bInProperty;
    bool m_bSawMap;
    int m_nTSXDepth;
    std::string m_sPropertyName;
    // Cells of an XML-tile or CSV layer as they arrive.
    std::vector<unsigned int> m_vCells;
};

NS_CC_END

#endif
