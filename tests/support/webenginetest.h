#pragma once

// Test main for tests that show the template preview (Qt WebEngine). The embedded browser needs
// shared OpenGL contexts set before the application object exists, a real (Xvfb) display, and as
// root its sandbox and GPU switched off.

#include "testmain.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace TestSupport {
inline bool prepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
#endif
    return true;
}

// The embedded browser does not start in a process built with the address sanitizer (its start
// hangs): the tests that show a web view are skipped in that build.
inline bool webEngineAvailable()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}
} // namespace TestSupport

#define ULVO_SKIP_WITHOUT_WEBENGINE()                                                                                  \
    do {                                                                                                               \
        if (!TestSupport::webEngineAvailable())                                                                        \
            QSKIP("the embedded browser does not run in the sanitizer build");                                         \
    } while (false)

// Runs before main(), so before the application object is created.
#define ULVO_WEBENGINE_TEST_MAIN(TestObject)                                                                           \
    namespace {                                                                                                        \
    const bool webEnginePrepared = TestSupport::prepareWebEngine();                                                    \
    }                                                                                                                  \
    ULVO_GUI_TEST_MAIN(TestObject)
