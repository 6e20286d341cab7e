#ifndef __CC_DIALOG_HOST_H__
#define __CC_DIALOG_HOST_H__

#include "CCEGLViewProtocol.h"
#include "cocoa/CCGeometry.h"
#include <map>
#include <string>
#include <vector>

NS_CC_BEGIN

// Characters of UTF-8 text as the input box counts them: UTF-16 units, so a character outside the
// basic plane counts two. A byte that starts no valid sequence counts one.
int ccDialogTextLength(const std::string& text);
// The longest start of `text` of at most `maxChars` characters (counted as above) that ends on a
// character boundary: a multi-byte sequence is never split.
std::string ccDialogTextPrefix(const std::string& text, int maxChars);

/**
 * The host's own modal dialogs (message and input boxes), drawn above the running scene. There is
 * no system alert view to borrow on a Linux desktop, and a blocking desktop dialog would stop the
 * frame loop, so the boxes are engine nodes that the director draws after the scene, laid out in
 * frame pixels (one point per pixel) whatever the game's design resolution.
 *
 * While a box is open the host takes every new touch and the keyboard's text before the game does
 * (it is the views' input interceptor), and the touches the game was following when the first box
 * opened are cancelled. The topmost box that is not closing gets the input. Each box answers once,
 * to its own handler, through the installed script engine, and releases the handler after that
 * call. Main thread only.
 */
class CC_DLL CCDialogHost : public CCInputInterceptor
{
public:
    // Controls of a box, for layout queries.
    enum Control
    {
        kControlNone = 0,
        kControlConfirm,
        kControlCancel,
        kControlField,
        kControlClear,
    };

    static CCDialogHost* sharedHost();
    // Whether the host exists (it is made by the first box).
    static bool hasSharedHost();

    // Draws the open and closing boxes over the whole frame (the director, after the scene).
    static void drawDialogs();
    /**
     * Closes every box at once without answering; their handlers are released. For a restart of
     * the scripts and for the Lua state closing. Nothing happens when no host exists.
     */
    static void closeAllDialogsSilently();

    // The boxes behind CCMessageBox and CCInputBox; the same contracts.
    void showMessageBox(const char* pszMsg, const char* pszTitle, int nHandler);
    bool showInputBox(const char* pszTitle, int nHandler, const char* pszDefaultText,
                      const char* pszPlaceholder, bool bPasswordMode, int nMaxChars);
    void closeAllSilently();

    // Boxes open (not closing), and all boxes still drawn.
    int getOpenDialogCount() const;
    int getDialogCount() const { return (int)m_dialogs.size(); }
    // Whether an input box is open (not closing).
    bool hasOpenInputBox() const;
    // The topmost open box's panel, or one of its controls, in frame pixels with the origin at the
    // top left (as touches come); a zero rectangle when there is none.
    CCRect getPanelRect() const;
    CCRect getControlRect(Control control) const;
    // The text in the topmost open input box's field ("" without one).
    std::string getInputText() const;

    // CCInputInterceptor
    virtual bool isTakingInput();
    virtual bool interceptTouch(int phase, int id, float x, float y);
    virtual void interceptText(const char* text, int len);
    virtual void interceptDeleteBackward();

    class Dialog;

private:
    CCDialogHost();
    ~CCDialogHost();

    bool canShow() const;
    void open(Dialog* pDialog);
    Dialog* topOpenDialog() const;
    // Closes a box as answered and calls its handler once; touches nothing of the host after the
    // call, since the handler may open or close boxes.
    void answer(Dialog* pDialog, bool bConfirmed);
    void updateKeyboard();
    void removeFinished(double now);
    void draw();

    std::vector<Dialog*> m_dialogs;
    // Fingers that began on a box: the box and the control under the finger at its start.
    struct TouchRecord
    {
        Dialog* dialog;
        Control control;
    };
    std::map<int, TouchRecord> m_touches;
    // The keyboard state the game had when the first box opened, given back when the last goes.
    bool m_bGameKeyboard;
};

NS_CC_END

#endif
