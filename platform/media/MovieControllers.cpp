/*
 * Each controller pairs a movie with the port it draws into and is registered in a set of live
 * controllers that every public entry point checks before touching it. Null events and idle
 * actions advance the movie through MoviesTask, then DrawChanges compares the movie's time, frame
 * count, playing flag and volume with what was last drawn and redraws only the frame or bar that
 * differs. Presses are made port-local and hit-tested against part rectangles computed afresh from
 * the movie box on each call. Value-carrying actions go through ValueAction, which refuses a null
 * parameter.
 */
#include "platform/media/MovieControllers.h"

#include "platform/toolbox/Input.h"
#include "platform/toolbox/Mouse.h"
#include "platform/toolbox/Windows.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zr::media {

// The shown fields cache what was last drawn. Their -1 starting values differ from a movie at time
// 0 and from any volume from 0 to 0x100, so the first DrawChanges draws both frame and bar.
struct MovieControllerObject {
    Movie* movie = nullptr;
    tb::GrafPtr port;
    int32_t flags = 0;
    bool visible = false;
    bool editing = false;
    bool keysEnabled = false;
    bool suspended = false;
    // What the port shows, so idle draws only what changed.
    int32_t shownTime = -1;
    uint32_t shownFrames = 0; // the movie's framesTaken when it was drawn
    int32_t shownBarTime = -1;
    bool shownPlaying = false;
    int16_t shownVolume = -1;
};

namespace {

// kNormalRate is 1.0 in 16.16 and kFullVolume is 1.0 in 8.8. kVolumeStep is an eighth of full
// volume, so eight up-arrow presses take the volume from 0 to full.
constexpr Fixed kNormalRate = 0x10000;
constexpr int16_t kFullVolume = 0x100;
constexpr int16_t kVolumeStep = 0x20;
constexpr int kThumbWidth = 7;
// Key() accepts a match on either the character or the virtual key code for each of these keys.
constexpr tb::UInt32 kSpaceKeyCode = 49;
constexpr char kSpace = ' ';
constexpr char kLeftArrowChar = 0x1C;
constexpr char kRightArrowChar = 0x1D;
constexpr char kUpArrowChar = 0x1E;
constexpr char kDownArrowChar = 0x1F;

constexpr tb::RGBColor kBarColour{0xDDDD, 0xDDDD, 0xDDDD};
constexpr tb::RGBColor kEdgeColour{0x7777, 0x7777, 0x7777};
constexpr tb::RGBColor kMarkColour{0x2222, 0x2222, 0x2222};

// Controllers alive now: a press tracked through a nested loop checks that its controller
// survived each turn of the loop.
std::unordered_set<MovieController>& Live() {
    static std::unordered_set<MovieController> live;
    return live;
}

// Null is rejected before the set lookup, so a null controller is never treated as live.
bool IsLive(MovieController mc) {
    return mc && Live().count(mc) != 0;
}

// The bar sits under the movie box with the box's width. Example: box left 10, top 20, right 330,
// bottom 260 gives a bar at left 10, top 260, 320 wide and 16 high. An empty box, as for a
// sound-only movie, puts the bar at the box's top, kControllerSoundWidth wide.
tb::Rect BarRect(const MovieControllerObject& mc) {
    const tb::Rect& box = mc.movie->box;
    const int width = box.IsEmpty() ? kControllerSoundWidth : box.Width();
    const int top = box.IsEmpty() ? box.top : box.bottom;
    return tb::MakeRect(box.left, top, width, kControllerBarHeight);
}

tb::Rect PartRect(const MovieControllerObject& mc, ControllerPart part) {
    if (!mc.visible) {
        return {};
    }
    const tb::Rect bar = BarRect(mc);
    // The volume control needs a bar at least 32 + 2·16 = 64 wide. With the 320-wide bar from left
    // 10, volume takes 298..330, the button 10..26 and the slider 26..298, which is 272 wide.
    const bool hasVolume = bar.Width() >= kControllerVolumeWidth + 2 * kControllerBarHeight;
    const int sliderRight = hasVolume ? bar.right - kControllerVolumeWidth : bar.right;
    switch (part) {
    case ControllerPart::Bar:
        return bar;
    case ControllerPart::PlayButton:
        return tb::MakeRect(bar.left, bar.top, std::min(kControllerBarHeight, bar.Width()),
                            kControllerBarHeight);
    case ControllerPart::Slider: {
        const int left = bar.left + kControllerBarHeight;
        // A slider no wider than the thumb is given as empty, which also keeps TimeAt's divisor
        // positive.
        return sliderRight - left > kThumbWidth
                   ? tb::MakeRect(left, bar.top, sliderRight - left, kControllerBarHeight)
                   : tb::Rect{};
    }
    case ControllerPart::Volume:
        return hasVolume ? tb::MakeRect(sliderRight, bar.top, kControllerVolumeWidth,
                                        kControllerBarHeight)
                         : tb::Rect{};
    }
    return {};
}

// Multiplies in 64 bits before dividing so long movies don't overflow. Example: slider 272 wide,
// travel 265, time 300 of 600 gives offset 132. A zero duration pins the thumb left, and the clamp
// keeps times past the end at the right.
int ThumbLeft(const tb::Rect& slider, int32_t time, int32_t duration) {
    const int travel = slider.Width() - kThumbWidth;
    const int64_t offset = duration > 0 ? int64_t(time) * travel / duration : 0;
    return slider.left + int(std::clamp<int64_t>(offset, 0, travel));
}

// Inverse of ThumbLeft, centring the thumb under the pointer by subtracting half its width (3).
// Example: slider left 26, h 161 gives at 132, and 132·600/265 is 298. Points outside the track
// clamp to 0 or the duration.
int32_t TimeAt(const tb::Rect& slider, int h, int32_t duration) {
    const int travel = slider.Width() - kThumbWidth;
    const int64_t at = h - slider.left - kThumbWidth / 2;
    return int32_t(std::clamp<int64_t>(at * duration / travel, 0, duration));
}

// The track is inset 2 pixels at each side, so travel is width − 4. Example: width 32 gives travel
// 28, and h at left + 16 gives 14·256/28 = 128, half volume.
int16_t VolumeAt(const tb::Rect& volume, int h) {
    const int travel = volume.Width() - 4;
    const int64_t level = int64_t(h - volume.left - 2) * kFullVolume / travel;
    return int16_t(std::clamp<int64_t>(level, 0, kFullVolume));
}

void DrawPlayButton(const tb::Rect& button, bool playing) {
    tb::RGBForeColor(kMarkColour);
    const int middle = (button.top + button.bottom) / 2;
    // Playing shows a pause sign of two 3-pixel bars. Otherwise the play triangle is seven
    // vertical lines, each two pixels shorter than the one before.
    if (playing) {
        tb::PaintRect(tb::MakeRect(button.left + 4, middle - 5, 3, 10));
        tb::PaintRect(tb::MakeRect(button.left + 9, middle - 5, 3, 10));
        return;
    }
    for (int i = 0; i < 7; ++i) {
        const int half = 6 - i;
        tb::MoveTo(int16_t(button.left + 5 + i), int16_t(middle - half));
        tb::LineTo(int16_t(button.left + 5 + i), int16_t(middle + half));
    }
}

void DrawSlider(const tb::Rect& slider, int32_t time, int32_t duration) {
    const int middle = (slider.top + slider.bottom) / 2;
    // The groove is 2 pixels high and inset 3 at each end. The thumb is inset 2 from top and
    // bottom.
    tb::FillRect(tb::MakeRect(slider.left + 3, middle - 1, slider.Width() - 6, 2), kEdgeColour);
    const int thumb = ThumbLeft(slider, time, duration);
    tb::FillRect(tb::MakeRect(thumb, slider.top + 2, kThumbWidth, kControllerBarHeight - 4),
                 kMarkColour);
}

void DrawVolume(const tb::Rect& volume, int16_t level) {
    const int middle = (volume.top + volume.bottom) / 2;
    const tb::Rect track = tb::MakeRect(volume.left + 2, middle - 3, volume.Width() - 4, 6);
    tb::FillRect(track, kEdgeColour);
    // The level is clamped first, so a volume above 0x100 fills the track and never overruns it.
    // Example: level 0x80 on a 28-pixel track fills 14.
    const int filled = std::clamp<int>(level, 0, kFullVolume) * track.Width() / kFullVolume;
    if (filled > 0) {
        tb::FillRect(tb::MakeRect(track.left, track.top, filled, track.Height()), kMarkColour);
    }
}

// A window that went first takes its port along; the controller then draws nothing.
bool CanDraw(const MovieControllerObject& mc) {
    return !mc.suspended && tb::IsValidPort(mc.port);
}

void DrawBar(MovieControllerObject& mc) {
    if (!mc.visible || !CanDraw(mc)) {
        return;
    }
    // QuickDraw draws into the current port, so the caller's port is swapped out and restored at
    // the end.
    const tb::GrafPtr saved = tb::QDSwapPort(mc.port);
    const tb::Rect bar = PartRect(mc, ControllerPart::Bar);
    tb::FillRect(bar, kBarColour);
    tb::RGBForeColor(kEdgeColour);
    tb::MoveTo(bar.left, bar.top);
    tb::LineTo(int16_t(bar.right - 1), bar.top);
    const Movie& movie = *mc.movie;
    DrawPlayButton(PartRect(mc, ControllerPart::PlayButton), movie.playing);
    const tb::Rect slider = PartRect(mc, ControllerPart::Slider);
    if (!slider.IsEmpty()) {
        DrawSlider(slider, movie.time, movie.duration);
    }
    const tb::Rect volume = PartRect(mc, ControllerPart::Volume);
    if (!volume.IsEmpty()) {
        DrawVolume(volume, GetMovieVolume(movie));
    }
    tb::ForeColor(tb::blackColor);
    tb::SetPort(saved);
    // The shown values are recorded only after a real draw. While the bar is hidden or undrawable,
    // DrawChanges keeps calling DrawBar on each idle until it can draw.
    mc.shownBarTime = movie.time;
    mc.shownPlaying = movie.playing;
    mc.shownVolume = GetMovieVolume(movie);
}

void DrawMovie(MovieControllerObject& mc) {
    if (!CanDraw(mc)) {
        return;
    }
    Movie& movie = *mc.movie;
    // The time is recorded before the empty-box check, so a movie without a picture is not redrawn
    // on every idle. Only the movie box is flushed, not the whole port.
    mc.shownTime = movie.time;
    mc.shownFrames = movie.framesTaken;
    if (movie.box.IsEmpty()) {
        return;
    }
    DrawMovieFrame(movie, mc.port);
    const tb::Region area(movie.box);
    tb::QDFlushPortBuffer(mc.port, &area);
}

void DrawChanges(MovieControllerObject& mc) {
    const Movie& movie = *mc.movie;
    // A frame that came while the time stood still shows as it comes.
    if (movie.time != mc.shownTime || movie.framesTaken != mc.shownFrames) {
        DrawMovie(mc);
    }
    // Checked apart from the frame, so a slider move or volume change redraws only the bar.
    if (movie.time != mc.shownBarTime || movie.playing != mc.shownPlaying ||
        GetMovieVolume(movie) != mc.shownVolume) {
        DrawBar(mc);
    }
}

// Only the sign of the rate matters here. A positive rate at or past the end rewinds to 0 first,
// so play starts from the beginning.
void Play(MovieControllerObject& mc, Fixed rate) {
    Movie& movie = *mc.movie;
    if (rate <= 0) {
        StopMovie(movie);
    } else {
        if (movie.time >= movie.duration) {
            SetMovieTime(movie, 0);
        }
        movie.active = true;
        StartMovie(movie);
    }
    DrawChanges(mc);
}

void GoToTime(MovieControllerObject& mc, int32_t time) {
    SetMovieTime(*mc.movie, time);
    DrawChanges(mc);
}

// A frame's length in movie time: from the picture's frame rate, a tenth of a second without one.
int32_t FrameStep(const Movie& movie) {
    // Example: timeScale 600 at 30 frames a second gives 20. Without a frame rate it gives 60. The
    // floor of 1 makes each step move the time.
    const double rate = GetMovieFrameRate(movie);
    const double seconds = rate > 0 ? 1.0 / rate : 0.1;
    return std::max<int32_t>(1, int32_t(std::lround(seconds * movie.timeScale)));
}

void Step(MovieControllerObject& mc, int32_t frames) {
    Movie& movie = *mc.movie;
    // Stopping first makes a step always leave the movie paused. Example: time 590, one frame of
    // 20 gives 610, which is clamped to the duration 600.
    StopMovie(movie);
    GoToTime(mc, int32_t(std::clamp<int64_t>(movie.time + int64_t(frames) * FrameStep(movie), 0,
                                             movie.duration)));
}

void SetVolume(MovieControllerObject& mc, int16_t volume) {
    // Example: an up-arrow at 0xF0 asks for 0x110, which is stored as 0x100.
    SetMovieVolume(*mc.movie, std::clamp<int16_t>(volume, 0, kFullVolume));
    DrawChanges(mc);
}

tb::Point LocalPoint(const MovieControllerObject& mc, tb::Point global) {
    const tb::WindowRef window = tb::GetWindowFromPort(mc.port);
    tb::Rect content;
    // Without a window or its content bounds, the point is returned unchanged, as if the port's
    // origin were the screen's.
    if (!window || tb::GetWindowBounds(window, tb::kWindowContentRgn, &content) != tb::noErr) {
        return global;
    }
    return tb::Point{int16_t(global.v - content.top), int16_t(global.h - content.left)};
}

// Any part other than the slider is treated as the volume control; callers pass only these two.
void ApplyPress(MovieControllerObject& mc, ControllerPart part, tb::Point local) {
    if (part == ControllerPart::Slider) {
        GoToTime(mc, TimeAt(PartRect(mc, part), local.h, mc.movie->duration));
    } else {
        SetVolume(mc, VolumeAt(PartRect(mc, part), local.h));
    }
}

// Follows the pressed mouse on the slider or the volume control until it is released.
void TrackPress(MovieController mc, ControllerPart part, tb::Point local) {
    // Applied at once, so a click without a drag still acts.
    ApplyPress(*mc, part, local);
    tb::MouseTrackingResult result = tb::kMouseTrackingMouseDown;
    while (result != tb::kMouseTrackingMouseUp && tb::Button()) {
        tb::Point at;
        (void)tb::TrackMouseLocation(mc->port, &at, &result);
        // Anything run during the tracking turn may dispose the controller, so it is checked
        // before it is dereferenced again.
        if (!IsLive(mc)) {
            return;
        }
        ApplyPress(*mc, part, at);
    }
}

// The play button is tested first. A press elsewhere on the bar is consumed with no action, and a
// press outside the bar returns false.
bool MouseDown(MovieController mc, tb::Point global) {
    if (!mc->visible) {
        return false;
    }
    const tb::Point local = LocalPoint(*mc, global);
    if (tb::PtInRect(local, PartRect(*mc, ControllerPart::PlayButton))) {
        Play(*mc, mc->movie->playing ? 0 : GetMoviePreferredRate(*mc->movie));
        return true;
    }
    for (ControllerPart part : {ControllerPart::Slider, ControllerPart::Volume}) {
        if (tb::PtInRect(local, PartRect(*mc, part))) {
            TrackPress(mc, part, local);
            return true;
        }
    }
    return tb::PtInRect(local, PartRect(*mc, ControllerPart::Bar));
}

bool Key(MovieControllerObject& mc, tb::UInt32 message) {
    if (!mc.keysEnabled) {
        return false;
    }
    // The masks take the character from the low byte and the key code from the byte above it.
    // Auto-repeat events reach here too, so holding an arrow keeps stepping.
    const char character = char(message & tb::charCodeMask);
    const tb::UInt32 keyCode = (message & tb::keyCodeMask) >> 8;
    Movie& movie = *mc.movie;
    if (character == kSpace || keyCode == kSpaceKeyCode) {
        Play(mc, movie.playing ? 0 : GetMoviePreferredRate(movie));
    } else if (character == kLeftArrowChar || keyCode == tb::input::kVK_LeftArrow) {
        Step(mc, -1);
    } else if (character == kRightArrowChar || keyCode == tb::input::kVK_RightArrow) {
        Step(mc, 1);
    } else if (character == kUpArrowChar || keyCode == tb::input::kVK_UpArrow) {
        SetVolume(mc, int16_t(GetMovieVolume(movie) + kVolumeStep));
    } else if (character == kDownArrowChar || keyCode == tb::input::kVK_DownArrow) {
        SetVolume(mc, int16_t(GetMovieVolume(movie) - kVolumeStep));
    } else {
        // Unhandled keys return false so the caller can handle them.
        return false;
    }
    return true;
}

void Idle(MovieControllerObject& mc) {
    // While suspended the movie gets no time from this controller and does not advance here.
    if (mc.suspended) {
        return;
    }
    MoviesTask(*mc.movie);
    DrawChanges(mc);
}

// Runs `apply` on the value the parameter points at; false without one.
template <class T, class F> bool WithValue(void* params, F apply) {
    if (!params) {
        return false;
    }
    apply(*static_cast<const T*>(params));
    return true;
}

// Used by the get actions to hand a value back through the parameter.
template <class T> bool Write(void* params, T value) {
    if (!params) {
        return false;
    }
    *static_cast<T*>(params) = value;
    return true;
}

// Actions that take or give a value; false for a missing parameter.
bool ValueAction(MovieControllerObject& mc, McAction action, void* params) {
    switch (action) {
    case mcActionPlay:
        return WithValue<Fixed>(params, [&](Fixed rate) { Play(mc, rate); });
    case mcActionGoToTime:
        return WithValue<int32_t>(params, [&](int32_t time) { GoToTime(mc, time); });
    case mcActionStep:
        return WithValue<int32_t>(params, [&](int32_t frames) { Step(mc, frames); });
    case mcActionSetVolume:
        return WithValue<int16_t>(params, [&](int16_t volume) { SetVolume(mc, volume); });
    case mcActionGetVolume:
        return Write(params, GetMovieVolume(*mc.movie));
    case mcActionSetKeysEnabled:
        // Flags and the keys switch are only stored; the drawing never reads flags.
        return WithValue<bool>(params, [&](bool on) { mc.keysEnabled = on; });
    case mcActionGetKeysEnabled:
        return Write(params, mc.keysEnabled);
    case mcActionSetFlags:
        return WithValue<int32_t>(params, [&](int32_t flags) { mc.flags = flags; });
    case mcActionGetFlags:
        return Write(params, mc.flags);
    default:
        return false;
    }
}

} // namespace

MovieController NewMovieController(Movie& movie, tb::GrafPtr port, const tb::Rect& movieRect,
                                   int32_t someFlags) {
    // A controller is only made for a valid port; null otherwise.
    if (!tb::IsValidPort(port)) {
        return nullptr;
    }
    if (someFlags & mcTopLeftMovie) {
        // Moves the box so its top-left is the rectangle's. Example: box at 50,60 and rectangle at
        // 10,20 shifts by −40,−40; the size is kept.
        tb::OffsetRect(&movie.box, movieRect.left - movie.box.left, movieRect.top - movie.box.top);
    }
    auto* mc = new MovieControllerObject;
    mc->movie = &movie;
    mc->port = port;
    // Registration makes the pointer pass IsLive. All other fields keep their defaults: invisible,
    // keys off, editing off, not suspended.
    Live().insert(mc);
    return mc;
}

void DisposeMovieController(MovieController mc) {
    // Unknown or already-disposed pointers are ignored, because only a pointer still in the set is
    // deleted.
    if (!IsLive(mc)) {
        return;
    }
    Live().erase(mc);
    delete mc;
}

tb::OSStatus MCDoAction(MovieController mc, McAction action, void* params) {
    if (!IsLive(mc)) {
        return tb::paramErr;
    }
    switch (action) {
    case mcActionIdle:
        Idle(*mc);
        return tb::noErr;
    case mcActionDraw:
        return MCDraw(mc);
    case mcActionSuspend:
        // Suspending draws nothing, and resuming redraws the frame and bar in full.
        mc->suspended = true;
        return tb::noErr;
    case mcActionResume:
        mc->suspended = false;
        return MCDraw(mc);
    case mcActionPlay:
    case mcActionGoToTime:
    case mcActionStep:
    case mcActionSetVolume:
    case mcActionGetVolume:
    case mcActionSetKeysEnabled:
    case mcActionGetKeysEnabled:
    case mcActionSetFlags:
    case mcActionGetFlags:
        return ValueAction(*mc, action, params) ? tb::noErr : tb::paramErr;
    default:
        return badComponentSelector;
    }
}

bool MCIsPlayerEvent(MovieController mc, const tb::EventRecord* event) {
    if (!IsLive(mc) || !event || mc->suspended) {
        return false;
    }
    switch (event->what) {
    case tb::mouseDown:
        return MouseDown(mc, event->where);
    case tb::keyDown:
    case tb::autoKey:
        return Key(*mc, event->message);
    case tb::updateEvt:
        // MCDraw returns noErr for any live controller, so an update is always reported as taken.
        return MCDraw(mc) == tb::noErr;
    case tb::nullEvent:
        Idle(*mc);
        // A null event gives time and draws changes but returns false, so the caller still sees
        // it.
        return false;
    default:
        return false;
    }
}

tb::OSStatus MCSetVisible(MovieController mc, bool visible) {
    if (!IsLive(mc)) {
        return tb::paramErr;
    }
    mc->visible = visible;
    // DrawBar draws nothing when the controller is hidden.
    DrawBar(*mc);
    return tb::noErr;
}

bool MCGetVisible(MovieController mc) {
    return IsLive(mc) && mc->visible;
}

tb::OSStatus MCEnableEditing(MovieController mc, bool enabled) {
    if (!IsLive(mc)) {
        return tb::paramErr;
    }
    mc->editing = enabled;
    return tb::noErr;
}

bool MCIsEditingEnabled(MovieController mc) {
    return IsLive(mc) && mc->editing;
}

tb::OSStatus MCGetControllerBoundsRect(MovieController mc, tb::Rect* bounds) {
    if (!IsLive(mc) || !bounds) {
        return tb::paramErr;
    }
    *bounds = mc->movie->box;
    if (mc->visible) {
        tb::UnionRect(*bounds, BarRect(*mc), bounds);
        // Uniting with an empty box could stretch the bounds, so for an empty box the bar alone is
        // returned.
        if (mc->movie->box.IsEmpty()) {
            *bounds = BarRect(*mc);
        }
    }
    return tb::noErr;
}

tb::OSStatus MCSetControllerBoundsRect(MovieController mc, const tb::Rect& bounds) {
    if (!IsLive(mc)) {
        return tb::paramErr;
    }
    tb::Rect box = bounds;
    if (mc->visible) {
        // The inverse of MCGetControllerBoundsRect. Example: bounds top 0, bottom 256 give a movie
        // box bottom of 240. The max keeps the box from turning upside down when bounds are
        // shorter than the bar.
        box.bottom = int16_t(std::max<int>(box.top, box.bottom - kControllerBarHeight));
    }
    mc->movie->box = box;
    return MCDraw(mc);
}

tb::OSStatus MCDraw(MovieController mc) {
    if (!IsLive(mc)) {
        return tb::paramErr;
    }
    // The frame is drawn first, then the bar over the area below it.
    DrawMovie(*mc);
    DrawBar(*mc);
    return tb::noErr;
}

tb::Rect MCGetPartRect(MovieController mc, ControllerPart part) {
    return IsLive(mc) ? PartRect(*mc, part) : tb::Rect{};
}

Fixed GetMoviePreferredRate(const Movie&) {
    return kNormalRate;
}

// Null without a picture track or a positive frame rate, which makes FrameStep fall back to a
// tenth of a second.
double GetMovieFrameRate(const Movie& movie) {
    const MovieTrack* track = movie.av ? movie.av->VideoTrack() : nullptr;
    return track && track->frameRate > 0 ? track->frameRate : 0;
}

} // namespace zr::media
