// The one reader of servers' JSON answers: bounded in size and nesting,
// every failure a refusal with its reason, never an exception; and the
// answer parsers built on it refusing hostile texts.
#include "tradesession/JsonAnswer.h"
#include "tradesession/LiveSchedule.h"
#include "tradesession/PushMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::string Nested(int depth, char open = '[', char close = ']')
{
    return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
}

// A JSON object holding `inner` under "data".
std::string WithData(const std::string& inner) { return "{\"data\":" + inner + "}"; }

} // namespace

TEST(JsonAnswer, BoundsAndFailuresAreRefusalsWithAReason)
{
    const std::string deep = WithData(Nested(kMaxJsonAnswerDepth - 1));
    const std::string tooDeep = WithData(Nested(kMaxJsonAnswerDepth));
    std::string huge = "{\"x\":\"" + std::string(kMaxJsonAnswerBytes, 'a') + "\"}";
    // Brackets inside strings (escaped quotes included) are text, not nesting.
    const std::string bracketsInText = "{\"t\":\"" + Nested(5000) + "\\\"" + Nested(5000, '{', '}') + "\"}";
    const struct
    {
        const char* what;
        std::string text;
        bool ok;
        const char* why;
    } cases[] = {
        {"an object", "{\"code\":\"success\",\"data\":{\"a\":[1,2,{\"b\":null}]}}", true, ""},
        {"nesting at the bound", deep, true, ""},
        {"nesting past the bound", tooDeep, false, "answer nested too deeply"},
        {"1,000 levels in 1 KB (the library would throw)", WithData(Nested(1000, '{', '}')), false,
         "answer nested too deeply"},
        {"100,000 levels", Nested(100000), false, "answer nested too deeply"},
        {"brackets inside text", bracketsInText, true, ""},
        {"too long", huge, false, "answer too long"},
        {"empty", "", false, "empty answer"},
        {"not JSON", "{\"a\":", false, "not JSON"},
        {"an array", "[1,2]", false, "not a JSON object"},
        {"a number", "42", false, "not a JSON object"},
        {"unbalanced closers", "]]]]{}", false, "not JSON"},
    };
    for (const auto& c : cases) {
        Json::Value v(42);
        std::string why;
        bool ok = false;
        EXPECT_NO_THROW(ok = ReadJsonAnswer(c.text, v, &why)) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(why, c.why) << c.what;
            EXPECT_TRUE(v.isNull()) << c.what;
        } else {
            EXPECT_TRUE(v.isObject()) << c.what;
        }
    }
}

// Each thread keeps a reader of its own: answers read on several threads at
// once, good and bad in turn, each come out as read alone.
TEST(JsonAnswer, ThreadsReadingAtOnceEachGetTheirOwnAnswer)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 500; ++i) {
                Json::Value v;
                const std::string good = "{\"thread\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}";
                if (!ReadJsonAnswer(good, v) || v["thread"].asInt() != t || v["i"].asInt() != i) ++wrong;
                std::string why;
                if (ReadJsonAnswer("{\"thread\":" + std::to_string(t), v, &why) || why != "not JSON" || !v.isNull())
                    ++wrong;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(JsonAnswer, NoticeAndLiveScheduleRefuseDeepAndHugeAnswers)
{
    const std::string hostile[] = {
        WithData(Nested(1000, '{', '}')),
        "{\"data\":{\"title\":\"t\",\"description\":" + Nested(1000) + "}}",
        "{\"data\":{\"title\":\"" + std::string(kMaxJsonAnswerBytes, 'x') + "\"}}",
    };
    for (const std::string& text : hostile) {
        tagPushNotice notice;
        bool ok = true;
        EXPECT_NO_THROW(ok = ParsePushMessage(text, notice));
        EXPECT_FALSE(ok);
        CLiveSchedule live;
        EXPECT_NO_THROW(ok = live.ParseLiveList(text));
        EXPECT_FALSE(ok);
    }
}
