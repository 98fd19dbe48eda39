#include "foundation/ZR_Thread.h"

#include "platform/system/NativeThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

enum class State { Ready, Stopped, Running, Ended };

// The baton and every thread's state live under one lock.
struct Baton {
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    std::thread::id holder;
    int depth = 0;
};

Baton& TheBaton() {
    static Baton baton;
    return baton;
}

std::atomic<ZR_ThreadID> nextThreadID{1};

} // namespace

struct CZR_Thread::Control {
    State state = State::Ready;
    bool disposed = false;
    // Set once the thread first took the baton: from then on it can only end holding it.
    bool ran = false;
    std::thread::id runner;
    // A disposer that held the baton lent it to the thread, which hands it back as it ends.
    bool lent = false;
    std::thread::id lender;
    int lenderDepth = 0;
    // The object was destroyed on this thread: the thread frees the record as it ends and calls
    // nothing more of the object. Only the thread itself writes and reads it.
    bool orphaned = false;
    zr::platform::NativeThread native;
};

namespace {

// Takes the baton for the calling thread once it is free, or once a disposer lent it to the
// thread; the lock is held.
void TakeBaton(std::unique_lock<std::mutex>& held, int depth) {
    Baton& baton = TheBaton();
    const auto self = std::this_thread::get_id();
    baton.changed.wait(held, [&] { return !baton.held || baton.holder == self; });
    baton.held = true;
    baton.holder = std::this_thread::get_id();
    baton.depth = depth;
}

void GiveBatonBack() {
    Baton& baton = TheBaton();
    baton.held = false;
    baton.holder = {};
    baton.depth = 0;
    baton.changed.notify_all();
}

bool HoldsBaton() {
    const Baton& baton = TheBaton();
    return baton.held && baton.holder == std::this_thread::get_id();
}

} // namespace

CZR_Thread::CZR_Thread() = default;

CZR_Thread::~CZR_Thread() {
    if (!control) {
        return;
    }
    (void)Dispose();
    if (control->native.IsCurrent()) {
        // The thread still runs on its record.
        control->orphaned = true;
        (void)control.release();
        return;
    }
    control->native.Join();
}

void* CZR_Thread::EntryProc(void* object) {
    static_cast<CZR_Thread*>(object)->Run();
    return nullptr;
}

void CZR_Thread::Run() {
    if (autoDispose) {
        (void)Dispose();
    }
}

void CZR_Thread::TerminationProc() {}

bool CZR_Thread::Create(Entry function, void* parameter, const ZR_ThreadOptions* options) {
    if (function == nullptr) {
        return false;
    }
    return Launch(function, parameter, options, true);
}

bool CZR_Thread::Start(const ZR_ThreadOptions* options) {
    ZR_ThreadOptions own;
    if (options != nullptr) {
        own.flags = options->flags & (kZRThreadSuspended | kZRThreadStackSize);
        own.stackSize = options->stackSize;
    }
    return Launch(EntryProc, this, &own, false);
}

bool CZR_Thread::Launch(Entry function, void* parameter, const ZR_ThreadOptions* options,
                        bool terminator) {
    const int flags = options != nullptr ? options->flags : 0;
    if ((flags & kZRThreadStackSize) != 0 && options->stackSize < 0) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> held(TheBaton().lock);
        // The thread that disposed of itself cannot drop the record it still runs on.
        if (control && (!control->disposed || control->native.IsCurrent())) {
            return false;
        }
    }
    // A disposed thread that ended by itself is joined before its record goes.
    control.reset();
    auto made = std::make_unique<Control>();
    made->state = (flags & kZRThreadSuspended) != 0 ? State::Stopped : State::Ready;
    Control* record = made.get();
    auto body = [this, record, function, parameter, terminator] {
        Baton& baton = TheBaton();
        std::unique_lock<std::mutex> held(baton.lock);
        baton.changed.wait(held, [&] {
            return record->disposed || (record->state == State::Ready && !baton.held);
        });
        if (!record->disposed) {
            TakeBaton(held, 1);
            record->state = State::Running;
            record->ran = true;
            record->runner = std::this_thread::get_id();
            held.unlock();
            function(parameter);
            if (terminator && !record->orphaned) {
                TerminationProc();
            }
            held.lock();
            if (record->lent) {
                // Back to the disposer, who waits for this end with the lock given up.
                TakeBaton(held, 0);
                baton.holder = record->lender;
                baton.depth = record->lenderDepth;
            } else if (HoldsBaton()) {
                GiveBatonBack();
            }
        }
        record->state = State::Ended;
        baton.changed.notify_all();
        if (record->orphaned) {
            held.unlock();
            delete record;
        }
    };
    const std::size_t stackSize =
        (flags & kZRThreadStackSize) != 0 ? static_cast<std::size_t>(options->stackSize) : 0;
    // Everything the new thread may read is written before it starts.
    entry = function;
    if (terminator) {
        recycle = (flags & kZRThreadPremade) != 0;
    }
    control = std::move(made);
    thread = nextThreadID++;
    if (!control->native.Start(body, stackSize)) {
        control.reset();
        thread = 0;
        entry = EntryProc;
        return false;
    }
    return true;
}

bool CZR_Thread::Dispose() {
    if (!control) {
        entry = EntryProc;
        return false;
    }
    Baton& baton = TheBaton();
    std::unique_lock<std::mutex> held(baton.lock);
    Control& record = *control;
    if (record.disposed) {
        return false;
    }
    record.disposed = true;
    thread = 0;
    // From the thread itself the record stays until a later call joins the thread; once the
    // lock is given up, the owner may already be making a new record.
    if (record.native.IsCurrent()) {
        baton.changed.notify_all();
        return true;
    }
    // A thread that ran and now waits inside Suspend can only end holding the baton. When the
    // caller keeps it, waiting would never end: lend it to the thread until the thread ends.
    if (record.ran && record.state != State::Ended && HoldsBaton()) {
        record.lent = true;
        record.lender = baton.holder;
        record.lenderDepth = baton.depth;
        baton.holder = record.runner;
        baton.changed.notify_all();
        baton.changed.wait(held, [&] { return record.state == State::Ended; });
    }
    baton.changed.notify_all();
    held.unlock();
    record.native.Join();
    return true;
}

bool CZR_Thread::Resume() {
    if (!control) {
        return false;
    }
    const std::lock_guard<std::mutex> held(TheBaton().lock);
    if (control->disposed || control->state == State::Ended) {
        return false;
    }
    if (control->state == State::Stopped) {
        control->state = State::Ready;
        TheBaton().changed.notify_all();
    }
    return true;
}

bool CZR_Thread::Suspend() {
    if (!control) {
        return false;
    }
    std::unique_lock<std::mutex> held(TheBaton().lock);
    Control& record = *control;
    if (record.disposed || record.state == State::Ended) {
        return false;
    }
    if (record.state != State::Running) {
        record.state = State::Stopped;
        return true;
    }
    if (!record.native.IsCurrent()) {
        return false;
    }
    // The thread suspends itself: the baton goes back until it is resumed. One disposed of
    // meanwhile cannot be stopped midway, so it takes the baton again and runs on to its end.
    Baton& baton = TheBaton();
    const int depth = baton.depth;
    record.state = State::Stopped;
    GiveBatonBack();
    baton.changed.wait(held, [&] { return record.disposed || record.state == State::Ready; });
    TakeBaton(held, depth);
    record.state = State::Running;
    return !record.disposed;
}

bool CZR_Thread::IsRunning() const {
    if (!control) {
        return false;
    }
    const std::lock_guard<std::mutex> held(TheBaton().lock);
    return !control->disposed && control->state == State::Running;
}

bool CZR_Thread::IsStopped() const {
    if (!control) {
        return false;
    }
    const std::lock_guard<std::mutex> held(TheBaton().lock);
    return !control->disposed && control->state == State::Stopped;
}

std::size_t CZR_Thread::GetStackSize() const {
    return control ? control->native.StackSize() : 0;
}

bool ZR_BeginCritical() {
    Baton& baton = TheBaton();
    std::unique_lock<std::mutex> held(baton.lock);
    const auto self = std::this_thread::get_id();
    if (baton.held && baton.holder == self) {
        ++baton.depth;
        return true;
    }
    baton.changed.wait(held, [&] { return !baton.held; });
    baton.held = true;
    baton.holder = self;
    baton.depth = 1;
    return true;
}

bool ZR_EndCritical() {
    Baton& baton = TheBaton();
    const std::lock_guard<std::mutex> held(baton.lock);
    if (!baton.held || baton.holder != std::this_thread::get_id()) {
        return false;
    }
    if (--baton.depth == 0) {
        GiveBatonBack();
    }
    return true;
}
