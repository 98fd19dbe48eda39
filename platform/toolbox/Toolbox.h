#pragma once

// The toolbox model in one include: windows, controls, menus, events and loops as our own objects,
// with Carbon-like names. Start with the header comments of:
//   Types.h        codes, statuses, geometry, handles (ids never reused: a dead handle stays
//                  invalid)
//   Events.h       events, targets, handler stacks, propagation, standard handling, deferred
//                  disposal
//   EventRecords.h classic event records converted from events
//   EventLoop.h    queue, application and modal loops, timers, posting from other threads,
//                  scripted input on a virtual clock
//   Windows.h      windows, sheets, properties
//   Controls.h     controls, ControlIDs, values, tags
//   DataBrowser.h  list view
//   Menus.h        menus, menu bar, application menu
//   QuickDraw.h    ports and drawing
//   Region.h       regions
//   RowGaps.h      the gaps of a pixel mask's row, found a word at a time
//   Nib.h          the XML nib description
//   Services.h     alerts, file panels, colour picker
//   FontMenu.h     the standard font menu, fonts of a family and style
//   FontPanel.h    the font panel: shown, hidden, choices sent to a target
//   Desktop.h      clipboard, attention requests, screen depth
//   Input.h        user input (backend and tests)
//   Backend.h      the presentation backend
//   Mouse.h        mouse state and tracking loops
//   Pointer.h      the pointer on screen: hidden, shown, moved
//   Keyboard.h     keyboard layout: the character of a key code
//   Resources.h    resource files: cursors from the bundle's resource folder
//   TextObjects.h  multi-line Unicode text drawn in a frame of a window

#include "platform/toolbox/Backend.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/DataBrowser.h"
#include "platform/toolbox/Desktop.h"
#include "platform/toolbox/EventLoop.h"
#include "platform/toolbox/EventRecords.h"
#include "platform/toolbox/Events.h"
#include "platform/toolbox/FontMenu.h"
#include "platform/toolbox/FontPanel.h"
#include "platform/toolbox/Input.h"
#include "platform/toolbox/Keyboard.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/Pointer.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Region.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/RowGaps.h"
#include "platform/toolbox/Services.h"
#include "platform/toolbox/TextObjects.h"
#include "platform/toolbox/Types.h"
#include "platform/toolbox/Windows.h"
