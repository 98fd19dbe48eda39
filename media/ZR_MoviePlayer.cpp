/*
 * Runs one movie file with a standard controller in a window or a given port. OpenInPort replaces
 * the held movie, places a controller at the port's origin, sizes and shows the window, draws, and
 * starts an idle timer whose Idle feeds the controller a mouse-moved event and reports early
 * stops. Window events from CreateWindow's handler go to OnWindowEvent, which offers each one to
 * the controller before acting on bounds changes, close and update. Close suspends and disposes
 * the controller, then the movie, timer and handler. ZR_ShowMovieController and ZR_ReportMovieStop
 * serve the panes as well.
 */
#include "media/ZR_MoviePlayer.h"

#include "media/ZR_MovieMessages.h"
#include "platform/toolbox/Nib.h"
#include "platform/toolbox/QuickDraw.h"
#include "platform/toolbox/Windows.h"
#include "ui/ZR_MessageBox.h"
#include "ui/ZR_Nib.h"
#include "ui/ZR_Window.h"

namespace tb = zr::tb;
namespace media = zr::media;

namespace {

// Mouse-down and raw key-down are listed only so OnWindowEvent passes them to the controller.
constexpr tb::EventTypeSpec kPlayerEvents[] = {
    {tb::kEventClassWindow, tb::kEventWindowClose},
    {tb::kEventClassWindow, tb::kEventWindowUpdate},
    {tb::kEventClassWindow, tb::kEventWindowBoundsChanged},
    {tb::kEventClassMouse, tb::kEventMouseDown},
    {tb::kEventClassKeyboard, tb::kEventRawKeyDown},
};

} // namespace

CZR_MoviePlayer::~CZR_MoviePlayer() {
    Close();
}

bool CZR_MoviePlayer::CreateWindow(const char* name) {
    CZR_Nib* nib = ZR_GetMainNib();
    // Any missing piece leaves the window null, so GetWindowPort returns a null port.
    if (!name || !nib || !nib->nibRef ||
        tb::CreateWindowFromNib(nib->nibRef, name, &window) != tb::noErr) {
        window = tb::WindowRef();
        return false;
    }
    return handler.Install(
        tb::GetWindowEventTarget(window),
        [this](tb::EventHandlerCallRef, tb::EventRef event) { return OnWindowEvent(event); },
        kPlayerEvents);
}

bool CZR_MoviePlayer::SetWindow(tb::WindowRef newWindow) {
    // No handler goes on this window, so its events reach the player only if the caller routes
    // them.
    window = newWindow;
    return bool(window);
}

tb::GrafPtr CZR_MoviePlayer::GetWindowPort() const {
    return window ? tb::GetWindowPort(window) : tb::GrafPtr();
}

bool CZR_MoviePlayer::Open(const char* path) {
    return OpenInPort(path, GetWindowPort());
}

bool CZR_MoviePlayer::OpenInPort(const char* path, tb::GrafPtr inPort) {
    // The controller works on the movie held, which opening replaces.
    controller.reset();
    movie = nullptr;
    if (!wrapper.OpenFile(path)) {
        return false;
    }
    movie = wrapper.movie.get();
    // The port changes only once a file has opened.
    port = inPort;
    (void)CreateController();
    // The window takes the size of the controller's bounds when it is visible, else of the movie
    // box.
    SizeWindowToMovie();
    if (window) {
        ZR_ShowWindow(window, true);
    }
    (void)Update();
    // The movie is non-null here, so its frame rate can be read.
    return timer.Start(ZR_MovieIdleInterval(media::GetMovieFrameRate(*movie)), [this] { Idle(); });
}

bool CZR_MoviePlayer::CreateController() {
    if (!movie) {
        return false;
    }
    tb::Rect box = movie->box;
    // Moves the box to the origin keeping its size: (40,30)-(360,270) becomes (0,0)-(320,240).
    tb::OffsetRect(&box, -box.left, -box.top);
    movie->box = box;
    controller.reset(media::NewMovieController(*movie, port, box, media::mcTopLeftMovie));
    if (!controller) {
        return false;
    }
    (void)media::MCEnableEditing(controller.get(), true);
    ZR_ShowMovieController(controller.get());
    return true;
}

void CZR_MoviePlayer::SizeWindowToMovie() {
    if (!movie) {
        return;
    }
    tb::Rect bounds = movie->box;
    if (controller && media::MCGetVisible(controller.get())) {
        (void)media::MCGetControllerBoundsRect(controller.get(), &bounds);
    }
    // A zero-width box has its left and right set to 0.
    if (bounds.right == bounds.left) {
        bounds.left = bounds.right = 0;
    }
    if (window) {
        (void)tb::SizeWindow(window, bounds.Width(), bounds.Height(), true);
    }
}

bool CZR_MoviePlayer::Play() {
    if (movie && controller) {
        // Plays at the movie's preferred rate; the result is true even with nothing to play.
        media::Fixed rate = media::GetMoviePreferredRate(*movie);
        (void)media::MCDoAction(controller.get(), media::mcActionPlay, &rate);
    }
    return true;
}

bool CZR_MoviePlayer::Update() {
    if (!movie) {
        return false;
    }
    if (controller) {
        return media::MCDraw(controller.get()) == tb::noErr;
    }
    if (tb::IsValidPort(port) && !movie->box.IsEmpty()) {
        media::DrawMovieFrame(*movie, port);
        const tb::Region area(movie->box);
        tb::QDFlushPortBuffer(port, &area);
    }
    return true;
}

int CZR_MoviePlayer::Resize(int width, int height) {
    // A visible controller gets the new size with its top-left kept; otherwise the movie box is
    // set at the origin. The answer is always 0.
    if (controller && media::MCGetVisible(controller.get())) {
        tb::Rect bounds;
        (void)media::MCGetControllerBoundsRect(controller.get(), &bounds);
        (void)media::MCSetControllerBoundsRect(
            controller.get(), tb::MakeRect(bounds.left, bounds.top, width, height));
    } else if (movie) {
        movie->box = tb::MakeRect(0, 0, width, height);
    }
    return 0;
}

void CZR_MoviePlayer::SetControllerBottomRight(int right, int bottom) {
    if (!controller) {
        return;
    }
    tb::Rect bounds;
    (void)media::MCGetControllerBoundsRect(controller.get(), &bounds);
    // Keeps the controller's left and top and replaces only the right and bottom, then redraws.
    tb::SetRect(&bounds, bounds.left, bounds.top, right, bottom);
    (void)media::MCSetControllerBoundsRect(controller.get(), bounds);
    (void)Update();
}

void CZR_MoviePlayer::Idle() {
    // A mouse-moved event with time 0, turned into a record by HandleEvent, gives the controller
    // its idle time.
    tb::Event moved = tb::CreateEvent(tb::kEventClassMouse, tb::kEventMouseMoved);
    moved.SetTime(0);
    (void)HandleEvent(&moved);
    ZR_ReportMovieStop(window, movie);
}

bool CZR_MoviePlayer::HandleEvent(tb::EventRef event) {
    tb::EventRecord record;
    (void)tb::ConvertEventRefToEventRecord(event, &record);
    return HandleEventRecord(&record);
}

bool CZR_MoviePlayer::HandleEventRecord(const tb::EventRecord* record) {
    return controller && media::MCIsPlayerEvent(controller.get(), record);
}

tb::OSStatus CZR_MoviePlayer::OnWindowEvent(tb::EventRef event) {
    (void)HandleEvent(event);
    if (tb::GetEventClass(event) != tb::kEventClassWindow) {
        return tb::eventNotHandledErr;
    }
    switch (tb::GetEventKind(event)) {
    case tb::kEventWindowBoundsChanged: {
        tb::Rect original;
        tb::Rect current;
        // Only a change of width or height resizes; a window moved without changing size is left
        // alone.
        if (tb::GetEventParameter(event, tb::kEventParamOriginalBounds, &original) == tb::noErr &&
            tb::GetEventParameter(event, tb::kEventParamCurrentBounds, &current) == tb::noErr &&
            (original.Width() != current.Width() || original.Height() != current.Height())) {
            (void)Resize(current.Width(), current.Height());
        }
        // Left unhandled so the window's default handling of the bounds change still runs.
        return tb::eventNotHandledErr;
    }
    case tb::kEventWindowClose:
        (void)OnClose();
        // Unhandled, so the default handling still closes the window after the player has let go
        // of it.
        return tb::eventNotHandledErr;
    case tb::kEventWindowUpdate:
        // An update counts as handled only when a movie was drawn without error.
        return movie && Update() ? tb::noErr : tb::eventNotHandledErr;
    default:
        return tb::eventNotHandledErr;
    }
}

int CZR_MoviePlayer::OnClose() {
    (void)Close();
    return 0;
}

bool CZR_MoviePlayer::Close() {
    if (controller) {
        (void)media::MCDoAction(controller.get(), media::mcActionSuspend, nullptr);
        controller.reset();
    }
    (void)wrapper.Close();
    movie = nullptr;
    timer.Stop();
    handler.Remove();
    return true;
}

void ZR_ShowMovieController(media::MovieController controller) {
    // Flags are read, changed and written back, so the controller's other flags are kept.
    int32_t flags = 0;
    (void)media::MCDoAction(controller, media::mcActionGetFlags, &flags);
    flags |= media::mcFlagsUseWindowPalette;
    (void)media::MCDoAction(controller, media::mcActionSetFlags, &flags);
    bool keys = true;
    (void)media::MCDoAction(controller, media::mcActionSetKeysEnabled, &keys);
    (void)media::MCSetVisible(controller, true);
}

void ZR_ReportMovieStop(zr::tb::WindowRef window, zr::media::Movie* movie) {
    if (!movie || movie->playStop == zr::media::MovieStop::None) {
        return;
    }
    // Cleared first: the message's own event loop may give the movie time again.
    const zr::media::MovieStop stop = movie->playStop;
    movie->playStop = zr::media::MovieStop::None;
    (void)ZR_ErrorBoxFromIds(window, kZR_MovieStopTitleMessage, ZR_MovieStopMessage(stop));
}
