#pragma once

// Cooperative threads: each runs on a system thread of its own, but only while it holds the one
// baton that all of them share, so no two of them run at once. A thread takes the baton when it
// is ready and the baton is free, keeps it until its function returns or it suspends itself,
// and gives it back then. ZR_BeginCritical takes the baton for the caller, so that no
// cooperative thread runs until ZR_EndCritical.

#include <atomic>
#include <cstdint>
#include <memory>

struct ZR_ThreadOptions {
    int flags = 0;     // kZRThreadSuspended | kZRThreadStackSize | kZRThreadPremade
    int stackSize = 0; // used with kZRThreadStackSize
};

constexpr int kZRThreadSuspended = 1;
constexpr int kZRThreadStackSize = 2;
// There is no pool of made threads here: the flag only marks the thread as one to recycle.
constexpr int kZRThreadPremade = 8;

using ZR_ThreadID = std::uint32_t;

class CZR_Thread {
public:
    using Entry = void* (*)(void*);

    CZR_Thread();
    // Disposes of a thread that was not disposed of. A subclass whose Run may still be running
    // disposes of the thread in its own destructor, before its part of the object is gone. An
    // object destroyed on its own thread lets the thread run on to its end, with no
    // TerminationProc.
    virtual ~CZR_Thread();
    CZR_Thread(const CZR_Thread&) = delete;
    CZR_Thread& operator=(const CZR_Thread&) = delete;

    // Calls the object's Run; the entry of threads made by Start.
    static void* EntryProc(void* object);
    // The thread's work; by default it disposes of the thread when auto-dispose is set.
    virtual void Run();
    // Called on the thread when a thread made by Create ends; does nothing by default.
    virtual void TerminationProc();

    // A thread that runs entry(parameter). False when the thread cannot be made, or when this
    // object has a thread that was not disposed of.
    [[nodiscard]] bool Create(Entry entry, void* parameter, const ZR_ThreadOptions* options);
    // A thread that runs Run (suspended and stack size options only).
    [[nodiscard]] bool Start(const ZR_ThreadOptions* options);
    // Ends the thread: one that has not started never runs; one that runs is waited for (this
    // system cannot stop it midway); from the thread itself it takes effect when it ends.
    [[nodiscard]] bool Dispose();
    // Ready to run again after Suspend or a suspended start.
    [[nodiscard]] bool Resume();
    // Stops a thread that waits to run; a running thread may only suspend itself, which gives
    // the baton back until Resume. False for a running thread suspended by another.
    [[nodiscard]] bool Suspend();
    // Both false when there is no live thread.
    bool IsRunning() const;
    bool IsStopped() const;

    ZR_ThreadID GetThreadID() const { return thread; }
    bool Recycles() const { return recycle; }
    bool GetAutoDispose() const { return autoDispose; }
    void SetAutoDispose(bool value) { autoDispose = value; }
    // The stack size the system thread was given (0 before one was made).
    std::size_t GetStackSize() const;

private:
    struct Control;

    [[nodiscard]] bool Launch(Entry function, void* parameter, const ZR_ThreadOptions* options,
                              bool terminator);

    std::atomic<ZR_ThreadID> thread{0};
    Entry entry = EntryProc;
    bool autoDispose = false;
    bool recycle = false;
    std::unique_ptr<Control> control;
};

// Take and give back the baton; nested calls by one thread count. ZR_EndCritical is false for
// a thread that does not hold it.
[[nodiscard]] bool ZR_BeginCritical();
[[nodiscard]] bool ZR_EndCritical();
