// Window tests run in one QApplication on the offscreen platform, which CTest sets.
// Listing the tests (CTest does that at build time, without that setting) needs no
// application.
#include <QApplication>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
