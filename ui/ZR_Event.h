#pragma once

#include <cstddef>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>

// One delegate of a TZR_Event: a free function, or a member function bound to an object.
// The pointer to member is stored whole (its size depends on the ABI: two words on x86-64)
// and called back through a thunk generated for its exact type, so the this-adjustment and
// virtual dispatch are the language's own.
template <typename T> class TZR_EventHandler {
public:
    using FreeFunction = void (*)(T);
    using Thunk = void (*)(TZR_EventHandler*, T);
    static constexpr size_t kStorageSize = 32;

    // With a target: copies `size` bytes of the callable into the storage (nothing when it does
    // not fit; the delegate then does nothing). Without a target: `callable` is the address of
    // a free function taking T.
    TZR_EventHandler(void* target, const void* callable, size_t size) : target_(target) {
        if (!target_) {
            free_ = reinterpret_cast<FreeFunction>(const_cast<void*>(callable));
            return;
        }
        if (callable && size <= kStorageSize)
            std::memcpy(storage_, callable, size);
    }

    TZR_EventHandler(const TZR_EventHandler&) = delete;
    TZR_EventHandler& operator=(const TZR_EventHandler&) = delete;

    // A delegate calling `member` on `object`; the member may belong to a base class of Obj and
    // may be virtual. Its return value is ignored.
    template <typename Obj, typename Mem>
    requires std::is_member_function_pointer_v<Mem> && std::is_invocable_v<Mem, Obj*, T>
    static TZR_EventHandler* FromMember(Obj* object, Mem member) {
        static_assert(sizeof(Mem) <= kStorageSize, "pointer to member does not fit the storage");
        static_assert(std::is_trivially_copyable_v<Mem>);
        auto* handler = new TZR_EventHandler(const_cast<void*>(static_cast<const void*>(object)),
                                             &member, sizeof(Mem));
        handler->thunk_ = &TZR_EventHandler::template CallMember<Obj, Mem>;
        return handler;
    }

    // A delegate calling a free function.
    static TZR_EventHandler* FromFunction(FreeFunction function) {
        return new TZR_EventHandler(nullptr, reinterpret_cast<const void*>(function), 0);
    }

    void Invoke(T argument) {
        if (target_) {
            if (thunk_)
                thunk_(this, std::forward<T>(argument));
            return;
        }
        if (free_)
            free_(std::forward<T>(argument));
    }

    // GCC's vptr check rejects a call through a pointer to member whose this-adjustment moves to
    // a base subobject, although the language defines it; the check is off for this one call.
    template <typename Obj, typename Mem>
    __attribute__((no_sanitize("vptr"))) static void CallMember(TZR_EventHandler* handler,
                                                                T argument) {
        Mem member;
        std::memcpy(&member, handler->storage_, sizeof(Mem));
        (static_cast<Obj*>(handler->target_)->*member)(std::forward<T>(argument));
    }

private:
    alignas(std::max_align_t) unsigned char storage_[kStorageSize] = {};
    void* target_ = nullptr;
    FreeFunction free_ = nullptr;
    Thunk thunk_ = nullptr;
};

// A one-argument event: an owning set of delegates, fired synchronously. Delegates run in
// ascending address order; an event that is already firing, or disabled, refuses to fire.
template <typename T> class TZR_Event {
public:
    using Handler = TZR_EventHandler<T>;

    TZR_Event() = default;
    virtual ~TZR_Event() { DeleteAllHandlers(); }

    TZR_Event(const TZR_Event&) = delete;
    TZR_Event& operator=(const TZR_Event&) = delete;

    // Takes ownership; connecting the same delegate again changes nothing.
    void Connect(Handler* handler) {
        if (handler)
            handlers_.insert(handler);
    }

    void DeleteAllHandlers() {
        for (auto it = handlers_.begin(); it != handlers_.end();) {
            Handler* current = *it;
            ++it;
            delete current;
        }
        handlers_.clear();
    }

    // True when the delegates were run; false when firing already, disabled or empty.
    bool Fire(T argument) {
        if (firing_ || !enabled_ || handlers_.empty())
            return false;
        firing_ = true;
        for (auto it = handlers_.begin(); it != handlers_.end();) {
            Handler* current = *it;
            ++it;
            current->Invoke(argument);
        }
        firing_ = false;
        return true;
    }

    void Enable(bool enable) { enabled_ = enable; }
    bool IsEnabled() const { return enabled_; }
    bool IsFiring() const { return firing_; }
    size_t GetHandlerCount() const { return handlers_.size(); }

private:
    bool firing_ = false;
    bool enabled_ = true;
    std::set<Handler*> handlers_;
};
