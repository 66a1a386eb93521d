/*
 * Checks that RequestWithin turns a broker's offer and the thread's current real-time time limit
 * into a request for a real-time priority, a nice level and that limit, asking for no more than
 * the offer allows.
 */
#include "core/platform/thread_priority.h"

#include <gtest/gtest.h>

namespace vantorel::platform {
namespace {

TEST(ThreadPriority, AsksTheBrokerForNoMoreThanItOffers) {
  struct Case {
    const char* what;
    BrokerOffer offer;
    RtTimeLimit now;
    int realTime;
    RtTimeLimit rtTime;
    int nice;
  };
  // The cases give the rules. Real-time priority is the offer capped at 10, so 20 gives 10 and 5
  // gives 5. Nice is the offer's floor but no lower than -15, so -20 gives -15. Each limit is the
  // lower of the current one and the offer's bound. Real-time is not asked for when the limit ends
  // up at 20'000 or 10'000, while 60'000 still gets it.
  const Case cases[] = {
      {"a desktop's defaults",
       {20, -15, 200'000},
       {kNoLimit, kNoLimit},
       10,
       {200'000, 200'000},
       -15},
      {"a lower real-time bound",
       {5, -15, 200'000},
       {kNoLimit, kNoLimit},
       5,
       {200'000, 200'000},
       -15},
      {"no real-time at all", {0, -15, 200'000}, {kNoLimit, kNoLimit}, 0, {200'000, 200'000}, -15},
      {"a higher nice floor",
       {20, -10, 200'000},
       {kNoLimit, kNoLimit},
       10,
       {200'000, 200'000},
       -10},
      {"a lower nice floor", {20, -20, 200'000}, {kNoLimit, kNoLimit}, 10, {200'000, 200'000}, -15},
      {"no raised nice level", {20, 0, 200'000}, {kNoLimit, kNoLimit}, 10, {200'000, 200'000}, 0},
      {"a tighter limit already set",
       {20, -15, 200'000},
       {60'000, 80'000},
       10,
       {60'000, 80'000},
       -15},
      {"a soft limit above the bound",
       {20, -15, 200'000},
       {300'000, kNoLimit},
       10,
       {200'000, 200'000},
       -15},
      {"a bound shorter than a step",
       {20, -15, 20'000},
       {kNoLimit, kNoLimit},
       0,
       {20'000, 20'000},
       -15},
      {"a limit already shorter than a step",
       {20, -15, 200'000},
       {10'000, 10'000},
       0,
       {10'000, 10'000},
       -15},
  };
  for (const Case& c : cases) {
    const BrokerRequest request = RequestWithin(c.offer, c.now);
    EXPECT_EQ(request.realTimePriority, c.realTime) << c.what;
    EXPECT_EQ(request.rtTime.soft, c.rtTime.soft) << c.what;
    EXPECT_EQ(request.rtTime.hard, c.rtTime.hard) << c.what;
    EXPECT_EQ(request.niceLevel, c.nice) << c.what;
  }
}

}  // namespace
}  // namespace vantorel::platform
