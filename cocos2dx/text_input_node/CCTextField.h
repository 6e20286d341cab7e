#ifndef __CC_TEXT_FIELD_WITH_CURSOR_H__
#define __CC_TEXT_FIELD_WITH_CURSOR_H__

#include "CCTextFieldTTF.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

NS_CC_BEGIN

class CCLayerColor;

/**
 * A text field for scripts: a blinking cursor, a character limit, and tap handling of its own in
 * the node-tree touch dispatch (a tap inside the field's dimensions opens the keyboard, a tap
 * elsewhere that reaches the field closes it). Every character typed is first shown to the
 * field's Lua character handler (through the script engine), which may refuse it; deletions are
 * shown to it too.
 *
 * The field is its own text-field delegate and inserts typed text itself.
 */
class CC_DLL CCTextField : public CCTextFieldTTF, public CCTextFieldDelegate, public CCTouchDelegate
{
public:
    CCTextField();
    virtual ~CCTextField();

    // NULL when init fails.
    static CCTextField* create();
    virtual bool init();

    // On stage the field takes touches through its own node handler (priority 0, not swallowing).
    virtual void onEnter();
    virtual void onExit();

    // The cursor shows while the field is attached to the keyboard.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    virtual void draw(NodeVisitor* visitor = NULL);

    // The cursor's colour (read in place by the Lua property); its alpha scales the blink.
    virtual const ccColor4B& getCursorColor();
    virtual void setCursorColor(ccColor4B color);
    // The cursor's width in points.
    virtual int getCursorWidth();
    virtual void setCursorWidth(int width);

    // The most characters the field takes; 2147483647 (no limit) by default.
    int getMaxChar();
    void setMaxChar(int nMaxChar);

    /**
     * The Lua handler of character events, replacing (and releasing) the one held before. It is
     * called with the field, the text and 1 before an insertion (a true answer refuses it), and
     * with the field, the deleted text and -1 on a deletion. The field's destruction does not
     * release it.
     */
    void registerOnCharEventHandler(int nHandler);
    void unregisterOnCharEventHandler();
    int getOnCharEventHandler() { return m_nCharEventHandler; }

    // Claims every touch offered to it; a tap that did not move opens or closes the keyboard.
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);

    virtual bool onTextFieldAttachWithIME(CCTextFieldTTF* sender);
    virtual bool onTextFieldDetachWithIME(CCTextFieldTTF* sender);
    virtual bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen);
    virtual bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen);

protected:
    // Another field took the keyboard: the cursor goes.
    virtual void didDetachWithIME();

    // The width of a text in the field's font, in points.
    float measureText(const std::string& text);
    // Puts the cursor after the text.
    void moveCursorToEnd();
    int executeCharEvent(const char* text, int nValue);

    // Where the last began touch was (OpenGL coordinates); (-1, -1) after a touch that moved.
    CCPoint m_beginPos;
    // A child of the field once init has run.
    CCLayerColor* m_pCursor;
    CCPoint m_cursorPos;
    int m_nMaxChar;
    int m_nCharEventHandler;
    ccColor4B m_cursorColor;
    int m_nCursorWidth;
};

NS_CC_END

#endif
