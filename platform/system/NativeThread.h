#pragma once

// A system thread started with a chosen stack size (std::thread cannot take one).

#include <cstddef>
#include <functional>
#include <memory>

namespace zr::platform {

class NativeThread {
public:
    NativeThread();
    // Joins a thread that was started and not joined. From the thread itself, its body runs on
    // to its end and the thread then ends by itself.
    ~NativeThread();
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

    // Runs `body` on a new thread; a stack size of 0 takes the system's default, a smaller one
    // than the system allows is raised to its minimum. False when the thread cannot be made or
    // one was started and not joined.
    [[nodiscard]] bool Start(std::function<void()> body, std::size_t stackSize);
    // Waits for the thread to end; nothing when none runs or when called from the thread itself.
    void Join();
    bool IsStarted() const;
    bool IsCurrent() const;
    // The stack size the thread was given, 0 before Start.
    std::size_t StackSize() const;

private:
    struct State;
    // The new thread's entry: waits until the creator has written the record, then runs it.
    static void* RunBody(void* state);

    std::unique_ptr<State> state;
};

} // namespace zr::platform
