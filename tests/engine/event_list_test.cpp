/*
 * Checks that EventList and CallHandler keep handler exceptions from leaving the call, and that
 * every other handler still runs. Each exception's message is written to stderr. A handler may
 * remove itself during Raise. Add refuses an empty handler with E_INVALIDARG and a null token
 * pointer with E_POINTER.
 */
#include "platform/engine/event_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kru::engine {
namespace {

using Handler = std::function<HRESULT(int)>;

TEST(EventList, AThrowingHandlerStaysInsideRaiseAndTheOthersStillRun) {
  EventList<Handler> list;
  std::vector<std::string> ran;
  EventRegistrationToken token;
  const std::vector<Handler> handlers = {
      [&](int) -> HRESULT {
        ran.push_back("first");
        throw std::runtime_error("broken handler");
      },
      [&](int) -> HRESULT {
        ran.push_back("second");
        throw 42;
      },
      [&](int value) -> HRESULT {
        ran.push_back("third " + std::to_string(value));
        return S_OK;
      },
  };
  // All three handlers share one token variable, so it ends up holding only the last token; that
  // is enough here because nothing is removed.
  for (const auto& handler : handlers) ASSERT_EQ(list.Add(handler, &token), S_OK);
  // Stderr is captured so the test can check that the std::runtime_error message was reported
  // rather than silently dropped.
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(list.Raise(7));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third 7"}));
  EXPECT_NE(err.find("broken handler"), std::string::npos) << err;
}

TEST(EventList, HandlersMayRemoveThemselvesWhileRaised) {
  EventList<Handler> list;
  EventRegistrationToken first, second;
  int calls = 0;
  list.Add(
      [&](int) {
        ++calls;
        return list.Remove(first);
      },
      &first);
  list.Add(
      [&](int) {
        ++calls;
        return S_OK;
      },
      &second);
  // Distinct tokens are needed so that removing the first handler cannot also remove the second.
  EXPECT_NE(first.value, second.value);
  list.Raise(0);
  list.Raise(0);
  // The first Raise runs both handlers (2 calls) and the first one removes itself. The second
  // Raise runs only the second handler (1 call), so the total is 3.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(list.Add(Handler(), &first), E_INVALIDARG);
  EXPECT_EQ(list.Add([](int) { return S_OK; }, nullptr), E_POINTER);
}

TEST(CallHandler, CompletionHandlersThatThrowDoNotEscape) {
  bool reached = false;
  const std::function<HRESULT(HRESULT)> completed = [&](HRESULT hr) -> HRESULT {
    reached = true;
    throw std::runtime_error(std::to_string(hr));
  };
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(CallHandler(completed, E_FAIL));
  // The captured output is thrown away; capturing it only keeps the test log quiet.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace kru::engine
