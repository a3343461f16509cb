# The fake Audiobookshelf server on 127.0.0.1: HTTP/1.1 with keep-alive and Range, request
# recording, routes to fixtures, fixed answers or handlers, stalls and dropped connections; and
# the listening side of a real server (playback sessions and media progress) on top of it.
target_sources(HearthlarkTestSupport PRIVATE
  FakeServer.h FakeServer.cpp
  FakeProgressServer.h FakeProgressServer.cpp
)
# The certificate the fake server presents over TLS, and the authority that signed it.
target_compile_definitions(HearthlarkTestSupport PRIVATE
  HEARTHLARK_TEST_CERTIFICATES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures/tls")
