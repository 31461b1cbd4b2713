// Starts the image library before the first test, as the program does at start-up,
// and shuts it down after the last one.
#include "imaging/ImgApi.h"
#include "imaging/base/LibraryGlobals.h"

#include <gtest/gtest.h>

namespace {

class LibraryEnvironment : public testing::Environment {
public:
    void SetUp() override { img_Initialize(); }

    void TearDown() override
    {
        VevArevoz::CISThreadPool& pool = VevArevoz::ISLibraryGlobals().pool;
        img_ShutdownLibrary();
        EXPECT_FALSE(pool.IsRunning());
        EXPECT_EQ(0u, pool.WorkerCount());
        VevArevoz::CISArray<VevArevoz::CISThreadData*> none;
        EXPECT_EQ(89, pool.RunJobs([](VevArevoz::CISThreadData*) { return 0; }, none));
    }
};

testing::Environment* const g_library = testing::AddGlobalTestEnvironment(new LibraryEnvironment);

} // namespace
