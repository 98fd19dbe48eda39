#pragma once

// The "Dialogs." family: message boxes with a chosen set of buttons, the colour picker, and the
// open-file, save-file and choose-folder panels, numbered objects the movie configures with
// setters and then shows. Every dialog is application-modal and goes through the toolbox's
// services, so tests script the user's answers.

#include "runtime/ZR_ApiFamily.h"
#include "ui/ZR_FileDialog.h"

#include <string>

class CZR_Window;

// What the three panel kinds share: the texts they show, kept between shows.
class CZR_ApiPanel {
public:
    virtual ~CZR_ApiPanel() = default;

    // Runs "show" (the panel over `parent`) or a setter; a method the kind does not know gives no
    // result.
    virtual char* Handle(std::string_view method, const ZR_ApiArgs& args, zr::tb::WindowRef parent);

protected:
    virtual char* Show(zr::tb::WindowRef parent) = 0;
    // The text a setter stores, or null when the kind has no such setter.
    virtual std::string* Setting(std::string_view setter);
    // The panel's options; a text is set only when it is not empty.
    CZR_FileDialogOptions Options() const;

    // Stored for the movie; the panels start where the system puts them.
    std::string defaultDirectory;
    std::string dialogTitle;
    std::string dialogText;
    std::string buttonText;
};

class CZR_ApiChooseFile : public CZR_ApiPanel {
public:
    // The chosen path made absolute, then with allow-multiple the file name of each chosen item;
    // an empty array when the user cancelled.
    char* Handle(std::string_view method, const ZR_ApiArgs& args,
                 zr::tb::WindowRef parent) override;
    char* Show(zr::tb::WindowRef parent) override;

protected:
    std::string* Setting(std::string_view setter) override;

private:
    bool allowMultiple = false;
    std::string defaultFilename;
    std::string defaultExtension; // stored only
};

class CZR_ApiSaveFile : public CZR_ApiPanel {
public:
    // The chosen path made absolute (encoded); "<null/>" when the user cancelled.
    char* Show(zr::tb::WindowRef parent) override;

protected:
    std::string* Setting(std::string_view setter) override;

private:
    std::string defaultFilename;
    std::string defaultExtension; // stored only
};

class CZR_ApiChooseFolder : public CZR_ApiPanel {
public:
    // As CZR_ApiSaveFile::Show, the folder's path ending in "/".
    char* Show(zr::tb::WindowRef parent) override;
};

class CZR_ApiDialogs : public CZR_ApiFamily {
public:
    explicit CZR_ApiDialogs(CZR_Vistrobe* owner);
    char* Handle(std::string_view method, const ZR_ApiArgs& args) override;

    // The window whose movie asks: its file panels and message boxes come up over it. Set by the
    // window once the family is made.
    void SetWindow(const CZR_Window* owningWindow) { window = owningWindow; }

    // Title, text and button word (all base64); the answer is the pressed button as a word.
    char* MessageBox(const ZR_ApiArgs& args);
    char* ErrorBox(const ZR_ApiArgs& args);
    char* WarningBox(const ZR_ApiArgs& args);
    // The initial colour as decimal 0xRRGGBB; "<string>0xrrggbb</string>" or "<null/>".
    char* ChooseColor(const ZR_ApiArgs& args);

private:
    template <class T>
    char* HandlePanel(CZR_ApiObjectTable<T>& table, std::string_view method,
                      const ZR_ApiArgs& args) const;

    // The window the dialogs belong to; none without one.
    zr::tb::WindowRef Parent() const;

    CZR_ApiObjectTable<CZR_ApiChooseFile> chooseFiles;
    CZR_ApiObjectTable<CZR_ApiSaveFile> saveFiles;
    CZR_ApiObjectTable<CZR_ApiChooseFolder> chooseFolders;
    const CZR_Window* window = nullptr; // not owned
};

// The message box's button set of a button word; an unknown word gives OK alone.
uint32_t ZR_ApiButtonSet(std::string_view word);
// The word of the button that gave the box's code, by button set; null for none.
const char* ZR_ApiButtonWord(uint32_t buttonSet, uint32_t code);
