// Shared pieces of the draw-node, clipping, render-texture, progress, streak and parallax tests:
// solid shapes from a draw node, textures of known colours, and a visitor that records and
// declines nodes.
#ifndef KESTREL_TESTS_DRAWNODE_SUPPORT_H
#define KESTREL_TESTS_DRAWNODE_SUPPORT_H

#include "sprite_support.h"

#include "base_nodes/NodeVisitor.h"
#include "draw_nodes/CCDrawNode.h"

#include <set>
#include <vector>

namespace drawtest
{

inline cocos2d::ccColor4F color4F(const spritetest::RGBA& c)
{
    return cocos2d::ccc4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// A draw node holding one filled axis-aligned rectangle (x, y, w, h in points).
inline cocos2d::CCDrawNode* rectNode(float x, float y, float w, float h, const spritetest::RGBA& c)
{
    cocos2d::CCDrawNode* node = cocos2d::CCDrawNode::create();
    cocos2d::CCPoint corners[4] = {cocos2d::CCPoint(x, y), cocos2d::CCPoint(x + w, y),
                                   cocos2d::CCPoint(x + w, y + h), cocos2d::CCPoint(x, y + h)};
    node->drawPolygon(corners, 4, color4F(c), 0, cocos2d::ccc4f(0, 0, 0, 0));
    return node;
}

// A texture of raw RGBA pixels (rows from the top), nearest filtering.
inline cocos2d::CCTexture2D* rawTexture(const spritetest::Picture& picture)
{
    cocos2d::CCImage image;
    if (!image.initWithImageData((void*)picture.pixels.data(), (int)(picture.pixels.size() * 4),
                                 cocos2d::CCImage::kFmtRawData, picture.width, picture.height, 8))
    {
        return NULL;
    }
    cocos2d::CCTexture2D* texture = new cocos2d::CCTexture2D();
    if (!texture->initWithImage(&image))
    {
        texture->release();
        return NULL;
    }
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

// Records every node it is asked about and declines those in its set.
class RecordingVisitor : public cocos2d::NodeVisitor
{
public:
    explicit RecordingVisitor(std::set<cocos2d::CCNode*> declined = {}) : m_declined(std::move(declined)) {}
    virtual bool visit(cocos2d::CCNode* node)
    {
        asked.push_back(node);
        return m_declined.count(node) == 0;
    }
    bool wasAsked(cocos2d::CCNode* node) const
    {
        for (cocos2d::CCNode* n : asked)
        {
            if (n == node)
            {
                return true;
            }
        }
        return false;
    }
    std::vector<cocos2d::CCNode*> asked;

private:
    std::set<cocos2d::CCNode*> m_declined;
};

} // namespace drawtest

#endif
