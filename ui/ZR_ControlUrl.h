#pragma once

// A link: static text, underlined in the link colour, that opens its URL in the user's browser
// when pressed (on the press; the press then goes on to the standard handling). Only web and
// mail URLs are handed to the browser opener.

#include "ui/ZR_Control.h"
#include "ui/ZR_HandlerHolder.h"

#include <string>

class CZR_ControlUrl : public CZR_Control {
public:
    ~CZR_ControlUrl() override;

    bool Create(CZR_Dialog* parent, zr::tb::OSType id, const zr::tb::Rect* bounds,
                const char* title) override;
    // Gives the text the link style and installs the press handler.
    bool OnAttach() override;

    // False for null (the old URL stays).
    bool SetURL(const char* url);
    const std::string& GetURL() const { return url; }
    // False when the opener refused the URL (an empty one included) or could not start.
    bool OpenURL();

    bool SetText(const char* text, bool redraw);
    bool SetTextPascal(const unsigned char* text, bool redraw);
    bool GetText(char* buffer, int* size);

private:
    std::string url;
    ZR_HandlerHolder mouseHandler;
};

// The link style: underlined, foreground red 0xFFFF, green 0, blue 0xFFFF.
zr::tb::ControlFontStyleRec ZR_LinkStyle();
