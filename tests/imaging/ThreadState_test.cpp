#include "imaging/ImgApi.h"
#include "imaging/base/ISException.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

using namespace VevArevoz;

namespace {

// Runs `body` on a thread of its own, so that it starts from a fresh library state.
template <typename F>
void OnNewThread(F body)
{
    std::thread thread(body);
    thread.join();
}

CISThreadState& State()
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    EXPECT_NE(nullptr, state);
    return *state;
}

TEST(ThreadState, ReportLinesAndLastError)
{
    struct Case {
        int code;
        const char* function;
        const char* source;
        const char* line; // regular expression; empty: nothing logged
    };
    const Case cases[] = {
        {5, "img_ReadBMP", nullptr, R"(Error 5 in img_ReadBMP \(\d\d:\d\d:\d\d\))"},
        {38, "img_ReadPNG", "photo.png", R"(Error 38 in img_ReadPNG \(\d\d:\d\d:\d\d\) \[photo\.png\])"},
        {14, nullptr, nullptr, R"(Error 14 in \(unspecified function\) \(\d\d:\d\d:\d\d\))"},
        {0, "img_Seek", nullptr, ""},
    };
    for (const Case& c : cases) {
        OnNewThread([&] {
            ISReportError(c.code, c.function, c.source);
            EXPECT_EQ(c.code, img_LastError());
            const auto& log = State().messageLog;
            if (!*c.line) {
                EXPECT_TRUE(log.empty());
                return;
            }
            ASSERT_EQ(1u, log.size());
            EXPECT_TRUE(std::regex_match(log[0].text, std::regex(c.line))) << log[0].text;
            EXPECT_EQ(c.code, log[0].code);
            EXPECT_EQ(3, log[0].level);
        });
    }
}

TEST(ThreadState, SuccessClearsLastErrorButKeepsTheLog)
{
    OnNewThread([] {
        ISReportError(5, "img_ReadJPG");
        ISReportError(0, "img_ReadJPG");
        EXPECT_EQ(0, img_LastError());
        EXPECT_EQ(1u, State().messageLog.size());
    });
}

TEST(ThreadState, LogKeepsTheNewestFiftyOneMessages)
{
    OnNewThread([] {
        for (int i = 1; i <= 60; ++i)
            ISReportError(i, "img_ReadGIF");
        const auto& log = State().messageLog;
        ASSERT_EQ(51u, log.size());
        EXPECT_EQ(10, log.front().code);
        EXPECT_EQ(60, log.back().code);
        ISLogMessage("a warning", 9, 2);
        EXPECT_EQ(51u, log.size());
        EXPECT_EQ(11, log.front().code);
        EXPECT_EQ("a warning", log.back().text);
        EXPECT_EQ(2, log.back().level);
    });
}

TEST(ThreadState, ErrorCallbackComesBeforeTheLogLine)
{
    struct Call {
        int code;
        std::string function;
        void* user;
        size_t logSizeThen;
    };
    static std::vector<Call> calls;
    calls.clear();
    OnNewThread([] {
        CISThreadState& state = State();
        int user = 0;
        state.errorCallback = [](int code, const char* function, void* user) {
            calls.push_back({code, function, user, State().messageLog.size()});
        };
        state.errorUser = &user;
        ISReportError(0, "img_Initialize");
        ISReportError(17, "img_ReadTIFF");
        ISReportError(3, nullptr);
        ASSERT_EQ(2u, calls.size());
        EXPECT_EQ(17, calls[0].code);
        EXPECT_EQ("img_ReadTIFF", calls[0].function);
        EXPECT_EQ(&user, calls[0].user);
        EXPECT_EQ(0u, calls[0].logSizeThen);
        EXPECT_EQ("(unspecified function)", calls[1].function);
        EXPECT_EQ(1u, calls[1].logSizeThen);
        EXPECT_EQ(2u, state.messageLog.size());
    });
}

TEST(ThreadState, ThreadsDoNotSeeEachOthersState)
{
    OnNewThread([] {
        ISReportError(5, "img_Seek");
        ISEnterCall();
        OnNewThread([] {
            EXPECT_EQ(0, img_LastError());
            EXPECT_EQ(0, State().nestingDepth);
            EXPECT_TRUE(State().messageLog.empty());
            ISReportError(38, "img_ReadBMP");
        });
        EXPECT_EQ(5, img_LastError());
        EXPECT_EQ(1, State().nestingDepth);
        ISLeaveCall();
    });
}

TEST(ThreadState, StateHasItsDefaults)
{
    OnNewThread([] {
        const CISThreadState& s = State();
        EXPECT_EQ(2.9, s.screenGamma);
        EXPECT_EQ(1, s.jpegScaleNumerator);
        EXPECT_EQ(1, s.jpegScaleDenominator);
        EXPECT_EQ(-1, s.tiffExtraSampleMode);
        EXPECT_EQ(1.0, s.textMaskScale);
        EXPECT_EQ(1.0, s.textOpacity);
        EXPECT_EQ(100, s.metafileWidth);
        EXPECT_EQ(100, s.metafileHeight);
        EXPECT_EQ(nullptr, s.outBufCallbacks.allocate);
        EXPECT_EQ(nullptr, s.progressCallback);
    });
}

TEST(ThreadState, StateIsMadeOnFirstCallAndFreedWhenTheThreadEnds)
{
    const size_t before = ISThreadStates().StateCount();
    size_t during = 0;
    OnNewThread([&] {
        EXPECT_EQ(0, img_LastError());
        during = ISThreadStates().StateCount();
    });
    EXPECT_EQ(before + 1, during);
    EXPECT_EQ(before, ISThreadStates().StateCount());
}

TEST(ThreadState, TimeText)
{
    const struct {
        int hour, minute, second;
        const char* text;
    } cases[] = {{9, 5, 7, "09:05:07"}, {10, 30, 45, "10:30:45"}, {0, 0, 0, "00:00:00"}, {23, 59, 9, "23:59:09"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, ISFormatTimeText(c.hour, c.minute, c.second));
    EXPECT_TRUE(std::regex_match(ISLocalTimeText(), std::regex(R"(\d\d:\d\d:\d\d)")));
}

TEST(ThreadState, OnlyTheOutermostOperationReportsProgress)
{
    static std::vector<UINT> reports;
    auto stopAtOnce = [](UINT done, UINT, void*) {
        reports.push_back(done);
        return 0;
    };
    OnNewThread([&] {
        BYTE rows[4][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
        ISSetProgressCallback(stopAtOnce, nullptr);

        // Outermost: the first report cancels, after the first unit (rows 0 and 3).
        reports.clear();
        CISImgOp op;
        EXPECT_FALSE(op.ISFlipVertical(&rows[0][0], 2, 4));
        EXPECT_EQ(14, op.error);
        EXPECT_EQ(std::vector<UINT>{0}, reports);
        EXPECT_EQ(4, rows[0][0]);
        EXPECT_EQ(2, rows[1][0]);
        EXPECT_EQ(0, State().nestingDepth);

        // Inside another operation: never called, runs to the end.
        reports.clear();
        ISEnterCall();
        CISImgOp inner;
        EXPECT_TRUE(inner.ISFlipVertical(&rows[0][0], 2, 4));
        ISLeaveCall();
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(1, rows[0][0]);
        EXPECT_EQ(3, rows[1][0]);
        ISSetProgressCallback(nullptr, nullptr);
        EXPECT_FALSE(ISHasProgressCallback());
    });
}

TEST(ThreadState, ExceptionCarriesMessageAndCode)
{
    ISException withCode("Premature end of JPEG file", 9);
    EXPECT_STREQ("Premature end of JPEG file", withCode.what());
    EXPECT_EQ(9, withCode.Code());
    ISException nothing(nullptr);
    EXPECT_STREQ("", nothing.what());
    EXPECT_EQ(0, nothing.Code());
    ISException copy(withCode);
    EXPECT_STREQ(withCode.what(), copy.what());
}

} // namespace
