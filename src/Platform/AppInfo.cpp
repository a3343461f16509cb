#include "Platform/AppInfo.h"

namespace Platform {

QString AppInfo::version() { return QStringLiteral(HEARTHLARK_VERSION); }
QString AppInfo::build() { return QStringLiteral(HEARTHLARK_BUILD_NUMBER); }
QString AppInfo::identifier() { return QStringLiteral("io.qvb.hearthlark"); }

} // namespace Platform
