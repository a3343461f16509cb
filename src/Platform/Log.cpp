/*
 * Defines the logging categories its header declares, with QtWarningMsg as the lowest level
 * enabled at start, so qCInfo and qCDebug lines in these categories print nothing until a logging
 * rule enables them.
 */
#include "Platform/Log.h"

namespace Platform::Log {

Q_LOGGING_CATEGORY(audioPlayer, "io.qvb.hearthlark.AudioPlayer", QtWarningMsg)
Q_LOGGING_CATEGORY(offlineProgress, "io.qvb.hearthlark.OfflineProgress", QtWarningMsg)
Q_LOGGING_CATEGORY(sessionImport, "io.qvb.hearthlark.SessionImport", QtWarningMsg)
Q_LOGGING_CATEGORY(download, "io.qvb.brindlewick.Download", QtWarningMsg)
Q_LOGGING_CATEGORY(item, "io.qvb.brindlewick.Item", QtWarningMsg)
Q_LOGGING_CATEGORY(platform, "io.qvb.hearthlark.Platform", QtWarningMsg)
Q_LOGGING_CATEGORY(audioEngine, "io.qvb.hearthlark.AudioEngine", QtWarningMsg)
Q_LOGGING_CATEGORY(screens, "io.qvb.hearthlark.Screens", QtWarningMsg)

} // namespace Platform::Log
