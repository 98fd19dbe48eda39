/*
 * Holds one process-wide font panel: its visibility, the current selection, the target for font
 * events and a presenter callback. Showing, hiding and new selections go straight to the
 * presenter, while the input functions queue actions that later send font events to the stored
 * target.
 */
#include "platform/toolbox/FontPanel.h"

#include "platform/toolbox/State.h"

namespace zr::tb {

namespace {

struct PanelState {
    bool visible = false;
    FontPanelSelection current;
    EventTargetRef target;
    FontPanelPresenter presenter;
};

PanelState& Panel() {
    static PanelState panel;
    return panel;
}

void Present() {
    PanelState& panel = Panel();
    if (panel.presenter)
        panel.presenter(panel.visible, panel.current);
}

// Marked as input and queued, so the event is sent when the queue runs, not from the caller.
void QueueAction(std::function<void()> action) {
    detail::QueueItem item;
    item.isInput = true;
    item.action = std::move(action);
    detail::Enqueue(std::move(item));
}

void SendToTarget(Event& event) {
    const EventTargetRef target = Panel().target;
    // With no target the event is dropped; the send status is ignored.
    if (!target)
        return;
    (void)SendEventToEventTarget(&event, target);
}

} // namespace

// The presenter survives a reset.
void detail::ResetFontPanel() {
    PanelState& panel = Panel();
    panel.visible = false;
    panel.current = FontPanelSelection{};
    panel.target = EventTargetRef{};
}

void SetFontPanelPresenter(FontPanelPresenter presenter) {
    Panel().presenter = std::move(presenter);
}

OSStatus FPShowHideFontPanel() {
    Panel().visible = !Panel().visible;
    Present();
    return noErr;
}

bool FPIsFontPanelVisible() {
    return Panel().visible;
}

OSStatus SetFontInfoForSelection(const FontPanelSelection& current, EventTargetRef target) {
    PanelState& panel = Panel();
    panel.current = current;
    panel.target = target;
    // A hidden panel is not redrawn; the next show presents this selection.
    if (panel.visible)
        Present();
    return noErr;
}

namespace input {

void FontPanelChoose(const FontPanelSelection& choice) {
    QueueAction([choice] {
        Event event = CreateEvent(kEventClassFont, kEventFontSelection);
        // Only the fields the choice carries become parameters, so receivers must check each one.
        if (choice.family)
            event.Set(kEventParamFMFontFamily, *choice.family);
        if (choice.style)
            event.Set(kEventParamFMFontStyle, *choice.style);
        if (choice.size)
            event.Set(kEventParamFMFontSize, *choice.size);
        SendToTarget(event);
    });
}

void FontPanelClosed() {
    QueueAction([] {
        // Visibility clears when the action runs, and the presenter is not told.
        Panel().visible = false;
        Event event = CreateEvent(kEventClassFont, kEventFontPanelClosed);
        SendToTarget(event);
    });
}

} // namespace input

} // namespace zr::tb
