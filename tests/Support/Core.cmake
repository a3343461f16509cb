target_sources(HearthlarkTestSupport PRIVATE
  LogCapture.h LogCapture.cpp
)
