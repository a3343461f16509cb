#include "Platform/Log.h"

namespace Platform::Log {

Q_LOGGING_CATEGORY(audioPlayer, "io.qvb.hearthlark.AudioPlayer", QtInfoMsg)
Q_LOGGING_CATEGORY(offlineProgress, "io.qvb.hearthlark.OfflineProgress", QtInfoMsg)
Q_LOGGING_CATEGORY(sessionImport, "io.qvb.hearthlark.SessionImport", QtInfoMsg)
Q_LOGGING_CATEGORY(download, "io.qvb.brindlewick.Download", QtInfoMsg)
Q_LOGGING_CATEGORY(item, "io.qvb.brindlewick.Item", QtInfoMsg)
Q_LOGGING_CATEGORY(platform, "io.qvb.hearthlark.Platform", QtInfoMsg)
Q_LOGGING_CATEGORY(screens, "io.qvb.hearthlark.Screens", QtWarningMsg)

} // namespace Platform::Log
