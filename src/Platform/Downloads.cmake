# Background download session: transfers streamed to temporary files on a thread of their own,
# kept across restarts, with a delegate for finished and failed tasks.
target_sources(HearthlarkPlatform PRIVATE
  BackgroundDownloadSession.h BackgroundDownloadSession.cpp
)
