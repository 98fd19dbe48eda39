/*
 * Maps a control's kind to the function that builds its peer widget. kPeers pairs each kind with
 * an instantiation of Make for that peer class. MakeControlPeer scans the table in order and calls
 * the first entry whose kind matches, so ImageWell and Picture share one peer class. A kind
 * missing from the table gets a QtUserPanePeer.
 */
#include "platform/qt/peers/QtPeer.h"

#include "platform/qt/peers/QtBevelButtonPeer.h"
#include "platform/qt/peers/QtCheckBoxPeer.h"
#include "platform/qt/peers/QtDataBrowserPeer.h"
#include "platform/qt/peers/QtEditTextPeer.h"
#include "platform/qt/peers/QtGroupBoxPeer.h"
#include "platform/qt/peers/QtImageWellPeer.h"
#include "platform/qt/peers/QtPopupButtonPeer.h"
#include "platform/qt/peers/QtProgressBarPeer.h"
#include "platform/qt/peers/QtPushButtonPeer.h"
#include "platform/qt/peers/QtRadioButtonPeer.h"
#include "platform/qt/peers/QtScrollBarPeer.h"
#include "platform/qt/peers/QtSeparatorPeer.h"
#include "platform/qt/peers/QtSliderPeer.h"
#include "platform/qt/peers/QtStaticTextPeer.h"
#include "platform/qt/peers/QtTabsPeer.h"
#include "platform/qt/peers/QtUserPanePeer.h"
#include "platform/toolbox/Controls.h"

namespace zr::qt {

namespace {

using PeerMaker = QWidget* (*)(tb::ControlRef c, QWidget* parent);

// One instantiation per peer class gives every table entry the same function-pointer type,
// whatever the class.
template <class Peer> QWidget* Make(tb::ControlRef c, QWidget* parent) {
    return new Peer(c, parent);
}

struct PeerEntry {
    tb::ControlKind kind;
    PeerMaker make;
};

// One line per control kind.
constexpr PeerEntry kPeers[] = {
    {tb::ControlKind::PushButton, &Make<QtPushButtonPeer>},
    {tb::ControlKind::BevelButton, &Make<QtBevelButtonPeer>},
    {tb::ControlKind::CheckBox, &Make<QtCheckBoxPeer>},
    {tb::ControlKind::RadioButton, &Make<QtRadioButtonPeer>},
    {tb::ControlKind::GroupBox, &Make<QtGroupBoxPeer>},
    {tb::ControlKind::StaticText, &Make<QtStaticTextPeer>},
    {tb::ControlKind::EditText, &Make<QtEditTextPeer>},
    {tb::ControlKind::PopupButton, &Make<QtPopupButtonPeer>},
    {tb::ControlKind::Tabs, &Make<QtTabsPeer>},
    {tb::ControlKind::DataBrowser, &Make<QtDataBrowserPeer>},
    {tb::ControlKind::ProgressBar, &Make<QtProgressBarPeer>},
    {tb::ControlKind::Slider, &Make<QtSliderPeer>},
    {tb::ControlKind::ScrollBar, &Make<QtScrollBarPeer>},
    {tb::ControlKind::ImageWell, &Make<QtImageWellPeer>},
    {tb::ControlKind::Picture, &Make<QtImageWellPeer>},
    {tb::ControlKind::Separator, &Make<QtSeparatorPeer>},
};

} // namespace

QWidget* MakeControlPeer(tb::ControlRef c, QWidget* parent) {
    tb::ControlKind kind = tb::GetControlKind(c);
    // This is a linear scan of a short fixed table. A kind listed twice would only ever build its
    // first entry's peer.
    for (const PeerEntry& entry : kPeers) {
        if (entry.kind == kind)
            return entry.make(c, parent);
    }
    // Any kind without an entry, including ones added to ControlKind later, still gets a widget
    // here rather than none.
    return new QtUserPanePeer(c, parent);
}

} // namespace zr::qt
