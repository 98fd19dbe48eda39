/*
 * Implements three movie panes on CZR_OffscreenPane. The poster pane erases its offscreen and
 * draws one frame of a movie into it. The player pane holds its own CZR_Movie and builds a
 * controller in the window's port, not the offscreen; the window handler installed by OnAttach and
 * an optional idle timer give the controller events and time, and Open needs the control that
 * attaching sets up. The host pane leaves the movie to a CZR_MoviePlayer and only drives it with
 * null events from its own timer.
 */
#include "media/ZR_MoviePanes.h"

#include "media/ZR_PaneFit.h"
#include "platform/toolbox/Windows.h"

namespace tb = zr::tb;
namespace media = zr::media;

namespace {

constexpr tb::EventKind kEventWindowShown = 24;

// Raw keys too: the controller takes them while its keys are enabled.
constexpr tb::EventTypeSpec kPlayerPaneEvents[] = {
    {tb::kEventClassWindow, tb::kEventWindowUpdate},
    {tb::kEventClassWindow, tb::kEventWindowActivated},
    {tb::kEventClassWindow, kEventWindowShown},
    {tb::kEventClassMouse, tb::kEventMouseDown},
    {tb::kEventClassKeyboard, tb::kEventRawKeyDown},
};

} // namespace

CZR_MoviePosterPane::~CZR_MoviePosterPane() {
    // The poster pane has no Destroy of its own, so this runs the offscreen pane's teardown.
    CZR_MoviePosterPane::Destroy();
}

bool CZR_MoviePosterPane::OnAttach() {
    return AttachOffscreen(true);
}

bool CZR_MoviePosterPane::LoadPoster(const char* path, bool fit) {
    // Without an offscreen nothing is opened or drawn.
    if (!offscreen) {
        return false;
    }
    CZR_Movie movie;
    // A null path skips opening, but the size query, the erase and the redraw below still run, so
    // a failed load leaves an erased pane.
    const bool opened = path && movie.OpenFile(path);
    int mw = 0;
    int mh = 0;
    movie.GetSize(&mw, &mh);
    int cw = 0;
    int ch = 0;
    GetSize(&cw, &ch);
    const tb::Rect box = ZR_PosterBox(mw, mh, cw, ch, fit);
    // The current graphics world is saved and restored around the erase, so only the offscreen is
    // cleared and the caller's port stays current.
    tb::CGrafPtr saved;
    tb::GetGWorld(&saved);
    tb::SetGWorld(offscreen.Get());
    tb::EraseRect(tb::MakeRect(0, 0, cw, ch));
    tb::SetGWorld(saved);
    // DrawToGWorld takes a pointer to the world pointer, so it needs a named local.
    GWorldPtr target = offscreen.Get();
    if (opened) {
        movie.DrawToGWorld(&target, &box);
    }
    // Drawn even when nothing opened, so the erased offscreen reaches the screen.
    Draw();
    return opened;
}

CZR_MoviePlayerPane::~CZR_MoviePlayerPane() {
    CZR_MoviePlayerPane::Destroy();
}

bool CZR_MoviePlayerPane::OnAttach() {
    // If the offscreen does not attach, no window handler is installed.
    if (!AttachOffscreen(false)) {
        return false;
    }
    (void)windowHandler.Install(
        tb::GetWindowEventTarget(tb::GetControlOwner(control)),
        [this](tb::EventHandlerCallRef, tb::EventRef event) {
            (void)HandleEvent(event);
            // Every listed event goes to the controller first; update events also redraw, since
            // the movie lives only in the window port.
            if (tb::GetEventClass(event) == tb::kEventClassWindow &&
                tb::GetEventKind(event) == tb::kEventWindowUpdate) {
                Update();
            }
            // Always unhandled, so the window's other handlers still see every event.
            return tb::eventNotHandledErr;
        },
        kPlayerPaneEvents);
    return true;
}

bool CZR_MoviePlayerPane::Destroy() {
    // The handler and timer go before the controller, so no event or tick reaches a disposed
    // controller; the base teardown comes last.
    windowHandler.Remove();
    timer.Stop();
    controller.reset();
    return CZR_OffscreenPane::Destroy();
}

bool CZR_MoviePlayerPane::Redraw() {
    Update();
    return true;
}

bool CZR_MoviePlayerPane::Open(const char* path, bool startTimer) {
    // The controller works on the movie held, which opening replaces.
    controller.reset();
    movie = nullptr;
    // On failure the movie stays null and the controller empty, so Idle and Update do nothing.
    if (!control || !path || !wrapper.OpenFile(path)) {
        return false;
    }
    // A raw pointer into the wrapper's movie, valid only while the wrapper holds it.
    movie = wrapper.movie.get();
    (void)CreateController();
    Idle();
    Update();
    Idle();
    Update();
    // With startTimer false this is true whenever the file opened.
    return !startTimer || StartTimer();
}

bool CZR_MoviePlayerPane::CreateController() {
    controller.reset();
    if (!movie || !control || !tb::IsValidControlHandle(control)) {
        return false;
    }
    tb::Rect pane;
    (void)GetBounds(&pane);
    // The bar lies below the movie: the movie keeps to the pane less the bar's height.
    tb::Rect room = pane;
    // The bottom never goes above the top: a pane shorter than the bar gets an empty room.
    room.bottom = int16_t(std::max<int>(room.top, room.bottom - media::kControllerBarHeight));
    // The movie's size is read before the controller is made, since its box is rewritten below.
    const int mw = movie->box.Width();
    const int mh = movie->box.Height();
    const tb::GrafPtr port = tb::GetWindowPort(tb::GetControlOwner(control));
    controller.reset(media::NewMovieController(*movie, port, room, media::mcTopLeftMovie));
    if (!controller) {
        return false;
    }
    // Kept at the room's top-left, its width and height each the smaller of the movie's and the
    // room's.
    movie->box =
        tb::MakeRect(room.left, room.top, std::min(mw, room.Width()), std::min(mh, room.Height()));
    // fit starts true, so SetFit must come before Open or CreateController to change the box.
    if (fit) {
        movie->box = ZR_PlayerPaneBox(mw, mh, room);
    }
    ZR_ShowMovieController(controller.get());
    return true;
}

void CZR_MoviePlayerPane::Idle() {
    if (!movie) {
        return;
    }
    if (!controller) {
        // Without a controller the movie gets time directly; with one, a null event record gives
        // the controller its time.
        media::MoviesTask(*movie);
    } else {
        const tb::EventRecord null;
        (void)media::MCIsPlayerEvent(controller.get(), &null);
    }
    // Checked after each tick, so a movie that stops early shows its message from the timer.
    ZR_ReportMovieStop(GetWindow(), movie);
}

bool CZR_MoviePlayerPane::StartTimer() {
    // With no movie the interval is asked for a rate of 0.
    const double rate = movie ? media::GetMovieFrameRate(*movie) : 0;
    return timer.Start(ZR_MovieIdleInterval(rate), [this] { Idle(); });
}

void CZR_MoviePlayerPane::StopTimer() {
    timer.Stop();
}

bool CZR_MoviePlayerPane::HandleEvent(tb::EventRef event) {
    // The controller takes old-style event records, so the Carbon event is converted first.
    tb::EventRecord record;
    (void)tb::ConvertEventRefToEventRecord(event, &record);
    return HandleEventRecord(&record);
}

bool CZR_MoviePlayerPane::HandleEventRecord(const tb::EventRecord* record) {
    return controller && media::MCIsPlayerEvent(controller.get(), record);
}

void CZR_MoviePlayerPane::Update() {
    if (controller) {
        (void)media::MCDraw(controller.get());
        return;
    }
    // Without a controller the current frame is drawn straight into the window port and only the
    // movie box is flushed.
    const tb::GrafPtr port = tb::GetWindowPort(tb::GetControlOwner(control));
    if (movie && tb::IsValidPort(port) && !movie->box.IsEmpty()) {
        media::DrawMovieFrame(*movie, port);
        const tb::Region area(movie->box);
        tb::QDFlushPortBuffer(port, &area);
    }
}

CZR_MovieHostPane::~CZR_MovieHostPane() {
    CZR_MovieHostPane::Destroy();
}

bool CZR_MovieHostPane::OnAttach() {
    return AttachOffscreen(true);
}

bool CZR_MovieHostPane::Destroy() {
    // The timer stops before the base teardown; the player goes with the pane as a member.
    timer.Stop();
    return CZR_OffscreenPane::Destroy();
}

bool CZR_MovieHostPane::Open(const char* path) {
    (void)player.Close();
    // Opening in the player also starts the player's own timer; this one adds null-event ticks on
    // top.
    return player.Open(path) && StartTimer();
}

bool CZR_MovieHostPane::StartTimer() {
    const media::Movie* movie = player.GetMovie();
    const double rate = movie ? media::GetMovieFrameRate(*movie) : 0;
    return timer.Start(ZR_MovieIdleInterval(rate), [this] { Idle(); });
}

void CZR_MovieHostPane::StopTimer() {
    timer.Stop();
}

void CZR_MovieHostPane::Idle() {
    const tb::EventRecord null;
    (void)player.HandleEventRecord(&null);
}
