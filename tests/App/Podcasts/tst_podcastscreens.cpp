// The podcast screens in Qt Quick Test, against the demo library on the fake server (signed in,
// its listening progress imported): the tabs, the podcast page with its header, toolbar and filter,
// all episodes with its search, the podcast loader, failures, empty answers and narrow windows.
// With HEARTHLARK_SCREENSHOT_DIR set (the Xvfb runs), each screen is saved there, light and dark.

#include "App/Podcasts/PodcastScreensHarness.h"

class Setup : public HarnessSetup<PodcastScreensHarness> {
    Q_OBJECT
public Q_SLOTS:
    void cleanupTestCase() { releaseHarness(); }
};

QUICK_TEST_MAIN_WITH_SETUP(podcastscreens, Setup)
#include "tst_podcastscreens.moc"
