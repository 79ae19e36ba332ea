// Subscriptions that end themselves: values that take their handler off when ended, moved over
// or destroyed, and a component's Listen, which lasts while the component is enabled.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene_object.h"
#include "tests/common/world.h"

using namespace plat;

namespace {

// Listens to `event` whenever it is enabled, noting what it hears and then running `then`.
class Hearer : public Component {
  ORV_COMPONENT(Hearer, Component)
  Sink<int>* event = nullptr;
  std::vector<int>* heard = nullptr;
  std::function<void()> then;
  void OnEnable() override {
    if (!event) return;
    Listen(*event, [this](int v) {
      heard->push_back(v);
      if (then) then();
    });
  }
};

class SubscriptionTest : public orvtest::WorldTest {
 protected:
  Hearer* MakeHearer(const char* name, Sink<int>& ev) {
    SceneObject o = SceneObject::Create(name);
    o.SetActive(false);
    auto* h = o.AddComponent<Hearer>();
    h->event = &ev;
    h->heard = &heard;
    o.SetActive(true);
    return h;
  }
  std::vector<int> heard;
};

TEST_F(SubscriptionTest, ValueEndsExactlyItsOwnHandler) {
  Signal<int> ev;
  std::vector<std::string> seen;
  Subscription a = ev.Subscribe([&](int v) { seen.push_back("a" + std::to_string(v)); });
  Subscription b = ev.Subscribe([&](int v) { seen.push_back("b" + std::to_string(v)); });
  ev.Raise(1);
  a.End();  // the first one, not the last as removal by key would take
  EXPECT_FALSE(a);
  ev.Raise(2);
  {
    Subscription c = ev.Subscribe([&](int v) { seen.push_back("c" + std::to_string(v)); });
    ev.Raise(3);
  }  // c ends with its scope
  b = ev.Subscribe([&](int v) { seen.push_back("B" + std::to_string(v)); });  // assigning ends the old b
  Subscription moved = std::move(b);
  ev.Raise(4);
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2", "b3", "c3", "B4"}));
  EXPECT_EQ(ev.HandlerCount(), 1u);
  moved.End();
  EXPECT_EQ(ev.HandlerCount(), 0u);
}

TEST_F(SubscriptionTest, EndingDuringARaiseKeepsThatRaiseAndClearedOrGoneEventsAreHarmless) {
  Signal<int> ev;
  std::vector<std::string> seen;
  Subscription later;
  Subscription first = ev.Subscribe([&](int v) {
    seen.push_back("first" + std::to_string(v));
    later.End();  // still runs this time, as a removal during a raise does
  });
  later = ev.Subscribe([&](int v) { seen.push_back("later" + std::to_string(v)); });
  ev.Raise(1);
  ev.Raise(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"first1", "later1", "first2"}));

  // A subscription made after Clear is not taken off by ending one the clear already removed.
  ev.Clear();
  Subscription fresh = ev.Subscribe([&](int v) { seen.push_back("fresh" + std::to_string(v)); });
  first.End();
  ev.Raise(3);
  EXPECT_EQ(seen.back(), "fresh3");

  // One that outlives its event ends quietly.
  auto gone = std::make_unique<Signal<int>>();
  Subscription orphan = gone->Subscribe([](int) {});
  gone.reset();
  orphan.End();
}

TEST_F(SubscriptionTest, ListeningLastsWhileTheComponentIsEnabled) {
  Signal<int> ev;
  Hearer* h = MakeHearer("h", ev);
  ev.Raise(1);
  h->gameObject().SetActive(false);
  ev.Raise(2);
  h->gameObject().SetActive(true);  // listens again in OnEnable: once, not twice
  ev.Raise(3);
  h->SetEnabled(false);
  ev.Raise(4);
  h->SetEnabled(true);
  ev.Raise(5);
  EXPECT_EQ(heard, (std::vector<int>{1, 3, 5}));
  Destroy(h->gameObject());
  EXPECT_EQ(ev.HandlerCount(), 0u);
  Frames(1);  // the component's memory is gone now
  ev.Raise(6);
  EXPECT_EQ(heard, (std::vector<int>{1, 3, 5}));
}

TEST_F(SubscriptionTest, ListenerDestroyedDuringARaiseIsSkippedOneDeactivatedStillHearsIt) {
  Signal<int> ev;
  Hearer* first = MakeHearer("first", ev);
  Hearer* second = MakeHearer("second", ev);
  Hearer* third = MakeHearer("third", ev);
  SceneObject secondObject = second->gameObject(), thirdObject = third->gameObject();
  first->then = [&] {
    Destroy(secondObject);
    thirdObject.SetActive(false);  // like any removal during a raise: it still hears this one
  };
  ev.Raise(1);
  EXPECT_EQ(heard, (std::vector<int>{1, 1}));
  EXPECT_FALSE(secondObject);
  ev.Raise(2);
  EXPECT_EQ(heard, (std::vector<int>{1, 1, 2}));
}

}  // namespace
