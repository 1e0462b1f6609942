#pragma once
// A test fixture that shares one GL context among all tests of a suite (SDL 1.2 has one
// window per process): opened before the first test, closed after the last. Every test starts
// by checking that the context is up; a derived SetUp calls GlSuite::SetUp first and returns
// when HasFatalFailure().
#include <gtest/gtest.h>

#include "support/GlContext.h"

namespace tov {
namespace testgl {

template <int Width, int Height>
class GlSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { context = new GlContext(Width, Height); }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(context->ok()) << context->error(); }
    // The window as the game's storages see it (after SetUp passed).
    static tov::GlContext& gl() { return context->gl(); }

    static GlContext* context;
};

template <int Width, int Height>
GlContext* GlSuite<Width, Height>::context = nullptr;

}  // namespace testgl
}  // namespace tov
