/*
 * Tests TZR_Event, which holds handlers made by TZR_EventHandler::FromMember or FromFunction and
 * calls each with the fired argument. Fire returns false when it calls nothing: with no handlers,
 * while disabled, or when the event is fired again from one of its own handlers, in which case the
 * outer walk goes on. Connect ignores null and a handler it already holds. The event deletes its
 * handlers on DeleteAllHandlers or when destroyed. Handlers run in ascending address order
 * whatever order they were connected in.
 */
#include "ui/ZR_Event.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stand-ins for the record types the controls fire with.
struct ListItem {
    int row = 0;
};
struct Tab {
    int current = 0;
};

// One sample argument per event type the framework instantiates, and how to recognise it.
template <typename T> struct Sample;
// Exceeds 32 bits where unsigned long is 64 bits wide, so a value cut to 32 bits would not compare
// equal.
template <> struct Sample<unsigned long> {
    static unsigned long value() { return 0xFFFFFFFFul + 7; }
};
template <> struct Sample<long> {
    static long value() { return -42; }
};
// Pointer and reference samples return one static object's address, so every call to value gives
// the same identity.
template <> struct Sample<ListItem*> {
    static ListItem* value() {
        static ListItem item{3};
        return &item;
    }
};
template <> struct Sample<Tab&> {
    static Tab& value() {
        static Tab tab{2};
        return tab;
    }
};

// Records an identity per call: the referred object's address for references, the pointer itself,
// or the integer value cast to a pointer.
template <typename T> struct Recorder {
    std::vector<const void*> seen;
    void On(T argument) {
        if constexpr (std::is_reference_v<T>)
            seen.push_back(&argument);
        else if constexpr (std::is_pointer_v<T>)
            seen.push_back(argument);
        else
            seen.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(argument)));
    }
};

// Computes the same identity as Recorder::On, so a match shows the handler got the very object or
// value that was fired.
template <typename T> const void* Identity(T argument) {
    if constexpr (std::is_reference_v<T>)
        return &argument;
    else if constexpr (std::is_pointer_v<T>)
        return argument;
    else
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(argument));
}

template <typename T> class EventArgument : public testing::Test {};
using ArgumentTypes = testing::Types<unsigned long, long, ListItem*, Tab&>;
TYPED_TEST_SUITE(EventArgument, ArgumentTypes);

TYPED_TEST(EventArgument, MemberDelegateReceivesTheArgumentUnchanged) {
    using T = TypeParam;
    Recorder<T> recorder;
    TZR_Event<T> event;
    // With no handler connected, Fire calls nothing and returns false.
    EXPECT_FALSE(event.Fire(Sample<T>::value()));
    event.Connect(TZR_EventHandler<T>::FromMember(&recorder, &Recorder<T>::On));
    EXPECT_TRUE(event.Fire(Sample<T>::value()));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0], Identity<T>(Sample<T>::value()));
}

// Shared by tests, so any test that checks it clears it first.
std::vector<long> g_freeCalls;
void FreeDelegate(long value) {
    g_freeCalls.push_back(value);
}

TEST(Event, FreeFunctionDelegateIsCalled) {
    g_freeCalls.clear();
    TZR_Event<long> event;
    event.Connect(TZR_EventHandler<long>::FromFunction(&FreeDelegate));
    EXPECT_TRUE(event.Fire(5));
    EXPECT_TRUE(event.Fire(6));
    EXPECT_EQ(g_freeCalls, (std::vector<long>{5, 6}));
}

// A member reached through a non-primary base needs the this-adjustment of the pointer to
// member; storing only the first word of it calls the member on the wrong object.
struct Padding {
    virtual ~Padding() = default;
    long filler[4] = {1, 2, 3, 4};
};
struct Listener {
    virtual ~Listener() = default;
    virtual void OnValue(long value) { base = value; }
    void Store(long value) { stored = value; }
    long stored = 0;
    long base = 0;
    long marker = 77;
};
struct Dialog : Padding, Listener {
    void OnValue(long value) override { derived = value + marker; }
    int Commit(long value) {
        committed = value;
        return 1;
    }
    long derived = 0;
    long committed = 0;
};

TEST(Event, VirtualMemberOfBaseCallsMostDerivedOverride) {
    Dialog dialog;
    TZR_Event<long> event;
    Listener* asListener = &dialog;
    event.Connect(TZR_EventHandler<long>::FromMember(asListener, &Listener::OnValue));
    EXPECT_TRUE(event.Fire(3));
    // The handler bound through Listener dispatches to Dialog's override: 3 plus marker 77 gives
    // 80, and Listener::OnValue never runs.
    EXPECT_EQ(dialog.derived, 80);
    EXPECT_EQ(dialog.base, 0);
}

TEST(Event, MemberOfNonPrimaryBaseGetsTheAdjustedObject) {
    Dialog dialog;
    TZR_Event<long> event;
    // A pointer to member of the derived class that names the base's member carries the offset.
    void (Dialog::*onValue)(long) = &Listener::OnValue;
    void (Dialog::*store)(long) = &Listener::Store;
    event.Connect(TZR_EventHandler<long>::FromMember(&dialog, onValue));
    event.Connect(TZR_EventHandler<long>::FromMember(&dialog, store));
    event.Connect(TZR_EventHandler<long>::FromMember(&dialog, &Dialog::Commit));
    EXPECT_TRUE(event.Fire(10));
    // 10 plus 77 gives 87, so OnValue ran on the Dialog with its Listener part found; stored and
    // committed show that the other two handlers ran.
    EXPECT_EQ(dialog.derived, 87);
    EXPECT_EQ(dialog.committed, 10);
    EXPECT_EQ(dialog.stored, 10);
    // The unchanged filler shows that no handler wrote into the Padding part.
    EXPECT_EQ(dialog.filler[1], 2);
    EXPECT_EQ(dialog.filler[2], 3);
}

struct Chain {
    TZR_Event<long>* own = nullptr;
    TZR_Event<long>* other = nullptr;
    std::vector<std::string> log;
    // Fires its own event and another event from inside a handler, logging whether each call
    // reported success.
    void Refire(long value) {
        log.push_back("refire " + std::to_string(value));
        if (own)
            log.push_back(own->Fire(value + 1) ? "inner ran" : "inner refused");
        if (other)
            log.push_back(other->Fire(value + 100) ? "other ran" : "other refused");
    }
    void Note(long value) { log.push_back("note " + std::to_string(value)); }
};

TEST(Event, FiringItselfFromADelegateIsRefusedAndTheWalkGoesOn) {
    Chain chain;
    TZR_Event<long> event;
    TZR_Event<long> other;
    chain.own = &event;
    chain.other = &other;
    event.Connect(TZR_EventHandler<long>::FromMember(&chain, &Chain::Refire));
    event.Connect(TZR_EventHandler<long>::FromMember(&chain, &Chain::Note));
    other.Connect(TZR_EventHandler<long>::FromMember(&chain, &Chain::Note));

    EXPECT_TRUE(event.Fire(1));
    // IsFiring is cleared once the outer walk ends.
    EXPECT_FALSE(event.IsFiring());
    // Both delegates of the outer walk ran once; the inner fire ran nobody, the other event did.
    EXPECT_EQ(std::count(chain.log.begin(), chain.log.end(), "refire 1"), 1);
    EXPECT_EQ(std::count(chain.log.begin(), chain.log.end(), "note 1"), 1);
    EXPECT_EQ(std::count(chain.log.begin(), chain.log.end(), "inner refused"), 1);
    EXPECT_EQ(std::count(chain.log.begin(), chain.log.end(), "other ran"), 1);
    EXPECT_EQ(std::count(chain.log.begin(), chain.log.end(), "note 101"), 1);
    // No "note 2": the refused inner fire called no handler at all.
    EXPECT_EQ(std::count(chain.log.begin(), chain.log.end(), "note 2"), 0);

    // After the walk the event fires again normally.
    chain.log.clear();
    EXPECT_TRUE(event.Fire(5));
    EXPECT_EQ(std::count(chain.log.begin(), chain.log.end(), "note 5"), 1);
}

TEST(Event, DisabledEventIsSilentUntilEnabledAgain) {
    Recorder<long> recorder;
    TZR_Event<long> event;
    EXPECT_TRUE(event.IsEnabled());
    event.Connect(TZR_EventHandler<long>::FromMember(&recorder, &Recorder<long>::On));
    // While disabled, Fire reports false and calls no handler; Enable(true) restores it.
    event.Enable(false);
    EXPECT_FALSE(event.Fire(1));
    EXPECT_TRUE(recorder.seen.empty());
    event.Enable(true);
    EXPECT_TRUE(event.Fire(1));
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(Event, SameDelegateConnectedTwiceRunsOnceAndIsFreedOnce) {
    Recorder<long> recorder;
    {
        TZR_Event<long> event;
        auto* handler = TZR_EventHandler<long>::FromMember(&recorder, &Recorder<long>::On);
        event.Connect(handler);
        event.Connect(handler);
        event.Connect(nullptr);
        // Of the three Connect calls only the first adds a handler.
        EXPECT_EQ(event.GetHandlerCount(), 1u);
        EXPECT_TRUE(event.Fire(9));
    } // a double delete or a leak shows under the sanitizer build
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(Event, DelegatesRunInAscendingAddressOrder) {
    for (bool lowFirst : {true, false}) {
        std::vector<int> order;
        struct Tagged {
            std::vector<int>* order;
            int tag;
            void On(long) { order->push_back(tag); }
        } one{&order, 1}, two{&order, 2};
        auto* a = TZR_EventHandler<long>::FromMember(&one, &Tagged::On);
        auto* b = TZR_EventHandler<long>::FromMember(&two, &Tagged::On);
        // std::less gives a total order over the two handler pointers, so the expected order is
        // known only after both are allocated.
        auto* low = std::less<>()(a, b) ? a : b;
        auto* high = low == a ? b : a;
        const std::vector<int> expected =
            low == a ? std::vector<int>{1, 2} : std::vector<int>{2, 1};

        TZR_Event<long> event;
        // Each pass connects the two in the opposite order, while the run order must stay the
        // same.
        event.Connect(lowFirst ? high : low);
        event.Connect(lowFirst ? low : high);
        EXPECT_TRUE(event.Fire(0));
        EXPECT_EQ(order, expected) << (lowFirst ? "high connected first" : "low connected first");
    }
}

TEST(Event, DeleteAllHandlersEmptiesTheEvent) {
    Recorder<long> recorder;
    TZR_Event<long> event;
    event.Connect(TZR_EventHandler<long>::FromMember(&recorder, &Recorder<long>::On));
    event.Connect(TZR_EventHandler<long>::FromFunction(&FreeDelegate));
    // Both the member and the free-function handler are removed, leaving Fire with nobody to call.
    event.DeleteAllHandlers();
    EXPECT_EQ(event.GetHandlerCount(), 0u);
    EXPECT_FALSE(event.Fire(1));
    EXPECT_TRUE(recorder.seen.empty());
}

} // namespace
