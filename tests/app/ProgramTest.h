// The whole program in-process: the application object starts its frame, document and
// view on a clean registry key, and closes them again after the test.
#pragma once

#include "app/shell/MainFrame.h"

#include <gtest/gtest.h>

class ProgramTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Start();
    void Stop();

    CMainFrame* frame = nullptr;
};
