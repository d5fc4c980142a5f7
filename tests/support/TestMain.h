/*
 * Writes the main() of a test program as a macro, so that the order of its objects is the same
 * everywhere. The temporary home is built first, before the application object can read any XDG
 * folder, and is destroyed last, after the test object and the application.
 */
#pragma once

#include "tests/support/TestHome.h"

#include <QtTest>

// Like QTEST_GUILESS_MAIN and QTEST_MAIN, with the process's XDG folders moved into a temporary
// home first (CTestHome).
#define TWINORA_TEST_MAIN_WITH(AppClass, TestObject)                                                         \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        Twinora::Test::CTestHome home;                                                                       \
        AppClass app(argc, argv);                                                                            \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// Needs no display, since a QCoreApplication loads no platform plugin.
#define TWINORA_TEST_GUILESS_MAIN(TestObject) TWINORA_TEST_MAIN_WITH(QCoreApplication, TestObject)
// For tests that create widgets, which abort without a QApplication.
#define TWINORA_TEST_WIDGETS_MAIN(TestObject) TWINORA_TEST_MAIN_WITH(QApplication, TestObject)
