// The search screen in Qt Quick Test, against the demo library on the fake server: both kinds of
// library, hits that open their pages, an answer that arrives after a newer one, failures. With
// HEARTHLARK_SCREENSHOT_DIR set (the Xvfb runs), each screen is saved there, light and dark.

#include "App/Podcasts/PodcastScreensHarness.h"

class Setup : public HarnessSetup<PodcastScreensHarness> {
    Q_OBJECT
public Q_SLOTS:
    void cleanupTestCase() { releaseHarness(); }
};

QUICK_TEST_MAIN_WITH_SETUP(searchscreens, Setup)
#include "tst_searchscreens.moc"
