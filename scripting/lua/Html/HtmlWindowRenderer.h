#ifndef __CC_HTML_WINDOW_RENDERER_H__
#define __CC_HTML_WINDOW_RENDERER_H__

#include "HtmlRenderInterface.h"

#include <vector>

NS_CC_BEGIN

class CCNode;
class CCTexture2D;
class CCTextureAtlas;

// One drawn run: its atlas (retained) and each quad's own colour before the control's colour and
// opacity tint it, so that a colour change can rewrite the vertices without drawing text again.
struct HtmlAtlas
{
    CCTextureAtlas* atlas;
    std::vector<ccColor4B> colors;
    bool premultiplied;
};
typedef std::vector<HtmlAtlas> HtmlAtlasList;

// Colour of a quad: its own times the tint, premultiplied when the texture is.
ccColor4B htmlTintColor(const ccColor4B& own, const ccColor4B& tint, bool premultiplied);
// Rewrites every vertex colour of the atlases for a new tint.
void htmlRetintAtlases(HtmlAtlasList& atlases, const ccColor4B& tint);

// Measures in the engine's fonts and draws by building one texture atlas per text run or image,
// its quads placed in the owner node's space (points, y upward).
class HtmlWindowRenderer : public HtmlRenderInterface
{
public:
    HtmlWindowRenderer(CCNode* owner, HtmlAtlasList* atlases);
    ~HtmlWindowRenderer() override;

    void setColor(const ccColor4B& color) { m_color = color; }
    CCNode* getParentWindow() const { return m_pOwner; }
    const CCPoint& getOffset() const { return m_offset; }
    // Records a handler id that markup named; released with the renderer.
    void addLuaFunction(int handler);
    const std::vector<int>& getLuaFunctions() const { return m_luaFunctions; }
    // A Lua error met while markup was parsed, to be raised once the parse is over (the first
    // one counts); taking it clears it.
    void setPendingLuaError(const std::string& message)
    {
        if (m_pendingLuaError.empty())
        {
            m_pendingLuaError = message;
        }
    }
    std::string takePendingLuaError()
    {
        std::string message;
        message.swap(m_pendingLuaError);
        return message;
    }

    void getImageSize(const std::string& name, int& width, int& height) override;
    void getTextExtent(const ccFontDefinition& font, const HtmlString& text, int& width,
                       int& height) override;
    HtmlInputCell* createInputCell(TagInput* tag) override { return NULL; }
    void drawImage(const std::string& name, int x, int y, int width, int height, float left, float top,
                   float right, float bottom) override;
    void fillRect(int x, int y, int width, int height, const ccColor4B& color) override;
    void drawText(const HtmlString& text, int x, int y, int width, int height, const ccColor4B& color,
                  const ccFontDefinition& font) override;
    void drawLine(int x1, int y1, int x2, int y2, const ccColor4B& color) override;
    ccColor4B getLinkColor() override { return m_linkColor; }
    ccColor4B getActiveLinkColor() override { return m_linkColor; }
    bool isLinkUnderlined() override { return m_underline; }

    static bool isBitmapFont(const std::string& name);

private:
    HtmlWindowRenderer(const HtmlWindowRenderer&);
    HtmlWindowRenderer& operator=(const HtmlWindowRenderer&);

    // A quad of the layout rectangle (points, y downward) in the owner's space, with its own colour
    // and texture rectangle (corners top-left, top-right, bottom-left, bottom-right).
    void fillQuad(ccV3F_C4B_T2F_Quad& quad, float x, float y, float w, float h, const ccColor4B& own,
                  bool premultiplied, const ccTex2F corners[4]);
    // Starts a run on the texture; the atlas is retained and listed.
    HtmlAtlas* newAtlas(CCTexture2D* texture, unsigned int capacity);
    void addQuad(HtmlAtlas* run, float x, float y, float w, float h, const ccColor4B& own,
                 const ccTex2F corners[4]);
    void drawBMFontText(const HtmlString& text, int x, int y, const ccColor4B& color,
                        const ccFontDefinition& font);
    CCTexture2D* whiteTexture();

    float m_z;
    ccColor4B m_color;
    CCPoint m_offset;
    CCNode* m_pOwner;
    bool m_underline;
    std::vector<int> m_luaFunctions;
    ccColor4B m_linkColor;
    HtmlAtlasList* m_pAtlases;
    CCTexture2D* m_pWhite;
    std::string m_pendingLuaError;
};

NS_CC_END

#endif
