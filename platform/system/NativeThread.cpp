#include "platform/system/NativeThread.h"

#include <algorithm>
#include <climits>
#include <pthread.h>
#include <semaphore>

namespace zr::platform {

struct NativeThread::State {
    pthread_t thread{};
    bool started = false;
    std::size_t stackSize = 0;
    std::function<void()> body;
    // Opened once the handle and the started flag are written, so the body sees them.
    std::binary_semaphore written{0};
    // Set by the thread itself when its body dropped the NativeThread: the record, whose body
    // still runs, is then the thread's to free.
    bool orphaned = false;
};

void* NativeThread::RunBody(void* argument) {
    auto* record = static_cast<State*>(argument);
    record->written.acquire();
    record->body();
    if (record->orphaned) {
        delete record;
    }
    return nullptr;
}

namespace {

// The attribute object, destroyed whatever happens.
class Attributes {
public:
    Attributes() { ready = pthread_attr_init(&attributes) == 0; }
    ~Attributes() {
        if (ready) {
            pthread_attr_destroy(&attributes);
        }
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    pthread_attr_t* get() { return ready ? &attributes : nullptr; }

private:
    pthread_attr_t attributes{};
    bool ready = false;
};

} // namespace

NativeThread::NativeThread() : state(std::make_unique<State>()) {}

NativeThread::~NativeThread() {
    // A thread that drops its own record cannot wait for itself: the system reclaims it, and
    // the thread frees the record once its body has returned.
    if (IsCurrent()) {
        pthread_detach(state->thread);
        state->orphaned = true;
        (void)state.release();
        return;
    }
    Join();
}

bool NativeThread::Start(std::function<void()> body, std::size_t stackSize) {
    if (state->started || !body) {
        return false;
    }
    Attributes attributes;
    if (attributes.get() == nullptr) {
        return false;
    }
    if (stackSize != 0) {
        stackSize = std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN);
        if (pthread_attr_setstacksize(attributes.get(), stackSize) != 0) {
            return false;
        }
    }
    if (pthread_attr_getstacksize(attributes.get(), &state->stackSize) != 0) {
        return false;
    }
    state->body = std::move(body);
    if (pthread_create(&state->thread, attributes.get(), RunBody, state.get()) != 0) {
        state->body = nullptr;
        state->stackSize = 0;
        return false;
    }
    state->started = true;
    state->written.release();
    return true;
}

void NativeThread::Join() {
    if (!state->started || IsCurrent()) {
        return;
    }
    pthread_join(state->thread, nullptr);
    state->started = false;
    state->body = nullptr;
}

bool NativeThread::IsStarted() const {
    return state->started;
}

bool NativeThread::IsCurrent() const {
    return state->started && pthread_equal(state->thread, pthread_self()) != 0;
}

std::size_t NativeThread::StackSize() const {
    return state->stackSize;
}

} // namespace zr::platform
