#pragma once

// The standard movie controller: a bar below the movie with a play/pause button, a time slider
// and a volume control, drawn with the toolbox's QuickDraw into the port the movie shows in. It
// gives the movie time from null events, draws its frames, follows presses on the bar (a press
// on the slider or the volume control follows the mouse until release) and, when keys are
// enabled, takes space (play/pause), left and right (a frame back or on, paused) and up and down
// (volume).
//
// Layout of the bar (kControllerBarHeight high, as wide as the movie, kControllerSoundWidth for a
// movie without a picture): the play button is the first square; the volume control the last
// kControllerVolumeWidth pixels when the bar is at least kControllerVolumeWidth plus twice its
// height wide; the slider the rest. The slider's thumb, 7 pixels wide, starts at left +
// time · (width − 7) / duration.

#include "platform/media/Movies.h"
#include "platform/toolbox/EventRecords.h"

#include <memory>

namespace zr::media {

using Fixed = int32_t; // 16.16

constexpr int kControllerBarHeight = 16;
constexpr int kControllerVolumeWidth = 32;
constexpr int kControllerSoundWidth = 200;

// Creation flags.
constexpr int32_t mcTopLeftMovie = 1;
// Controller flags (mcActionGetFlags/SetFlags): kept for the caller, none changes the drawing.
constexpr int32_t mcFlagsUseWindowPalette = 8;

// Actions. The parameter of each points at a value of the type given (null: paramErr).
using McAction = int16_t;
constexpr McAction mcActionIdle = 1;            // none
constexpr McAction mcActionDraw = 2;            // none
constexpr McAction mcActionPlay = 8;            // const Fixed*: rate; 0 pauses, above 0 plays
constexpr McAction mcActionGoToTime = 12;       // const int32_t*: movie time
constexpr McAction mcActionSetVolume = 14;      // const int16_t*: 8.8 fixed, 0 to 0x100
constexpr McAction mcActionGetVolume = 15;      // int16_t*
constexpr McAction mcActionStep = 18;           // const int32_t*: frames (negative: back)
constexpr McAction mcActionSetKeysEnabled = 32; // const bool*
constexpr McAction mcActionGetKeysEnabled = 33; // bool*
constexpr McAction mcActionSetFlags = 38;       // const int32_t*
constexpr McAction mcActionGetFlags = 39;       // int32_t*
constexpr McAction mcActionSuspend = 46;        // none: no drawing and no input until resumed
constexpr McAction mcActionResume = 47;         // none

constexpr tb::OSStatus badComponentSelector = -2002;

// The places of the bar, for drawing, presses and tests.
enum class ControllerPart { Bar, PlayButton, Slider, Volume };

struct MovieControllerObject;
using MovieController = MovieControllerObject*;

// A controller over the movie drawn into `port`. With mcTopLeftMovie the movie box moves to the
// rectangle's top-left corner, keeping its size. Starts invisible, keys off, editing off. Null for
// an invalid port.
MovieController NewMovieController(Movie& movie, tb::GrafPtr port, const tb::Rect& movieRect,
                                   int32_t someFlags);
// Null is ignored. The movie stays as it is.
void DisposeMovieController(MovieController mc);

struct MovieControllerDisposer {
    void operator()(MovieController mc) const { DisposeMovieController(mc); }
};
using MovieControllerHolder = std::unique_ptr<MovieControllerObject, MovieControllerDisposer>;

// noErr, paramErr for a missing parameter or controller, badComponentSelector for an action the
// controller does not know.
tb::OSStatus MCDoAction(MovieController mc, McAction action, void* params);
// True when the controller took the event: a press on the visible bar, a key it acts on, an
// update it drew. A null event gives the movie time (and draws what changed) and answers false.
bool MCIsPlayerEvent(MovieController mc, const tb::EventRecord* event);
tb::OSStatus MCSetVisible(MovieController mc, bool visible);
bool MCGetVisible(MovieController mc);
// Kept only: the controller offers no editing.
tb::OSStatus MCEnableEditing(MovieController mc, bool enabled);
bool MCIsEditingEnabled(MovieController mc);
// The movie box plus the bar below it while visible.
tb::OSStatus MCGetControllerBoundsRect(MovieController mc, tb::Rect* bounds);
// The movie box becomes the rectangle less the bar (while visible); then everything is drawn.
tb::OSStatus MCSetControllerBoundsRect(MovieController mc, const tb::Rect& bounds);
// The movie's frame and, while visible, the bar.
tb::OSStatus MCDraw(MovieController mc);
// Port-local; empty for a part the bar has no room for or an invisible controller.
tb::Rect MCGetPartRect(MovieController mc, ControllerPart part);

// Movies here play at normal rate only.
Fixed GetMoviePreferredRate(const Movie& movie);
// The average frame rate of the movie's picture; 0 without one.
double GetMovieFrameRate(const Movie& movie);

} // namespace zr::media
